/*
 * Supplies random draws, MD5 digests, reversible text scrambling and a little layout and vector
 * arithmetic. The RandomHit forms only make a draw and pass it to HitForDraw or PickForDraw, which
 * are pure, so a rule can be checked for a chosen draw. Scrambling runs the text through XOR and
 * then writes three digits per byte; DeCrypt reads the digits back first and applies the same XOR.
 * Draws share one generator, while the MD5 context and the expanded key are kept per thread.
 */
#include "data/CommonFunctions.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "fk_build_settings.h"
#include "text/Utf8.h"

// The one-argument EnCrypt and DeCrypt read the key at every call, so text scrambled before a key
// change no longer decodes after it.
std::string CommonFunctions::CryptKey = FK_BUILD_CRYPT_KEY;

namespace {

// Built on first use, so a draw made during static initialisation still finds a constructed
// generator.
GameRandom& SharedRandom() {
    static GameRandom random;
    return random;
}


using text::AppendUtf8;
using text::DecodeUtf8;

// The key text as UTF-16 little-endian bytes.
std::string KeyBytes(std::string_view key) {
    std::string bytes;
    bytes.reserve(key.size() * 2);
    std::size_t i = 0;
    while (i < key.size()) {
        // DecodeUtf8 moves i past the character it read; nothing else advances this loop.
        const char32_t cp = DecodeUtf8(key, i);
        auto put = [&bytes](char32_t unit) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
        };
        // Characters beyond 16 bits become a surrogate pair: U+1F600 gives v = 0xF600, the units
        // D83D and DE00, and so the bytes 3D D8 00 DE.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(cp);
        }
    }
    return bytes;
}

// The UTF-16 bytes of the last key used on this thread (the key rarely changes).
const std::string& CachedKeyBytes(std::string_view key) {
    // The returned reference holds its bytes only until this thread asks for a different key.
    thread_local std::string lastKey;
    thread_local std::string lastBytes;
    thread_local bool valid = false;
    if (!valid || key != lastKey) {
        lastKey.assign(key);
        lastBytes = KeyBytes(key);
        valid = true;
    }
    return lastBytes;
}

}  // namespace

void CommonFunctions::SetRandomSeed(std::uint64_t seed) { SharedRandom().Seed(seed); }

GameRandom& CommonFunctions::Random() { return SharedRandom(); }

int CommonFunctions::RandomInt(int min, int max) { return SharedRandom().NextInt(min, max); }

bool CommonFunctions::RandomHit(double prob) { return HitForDraw(prob, SharedRandom().NextInt(1, kHitScale)); }

int CommonFunctions::RandomHit(std::span<const double> probs) {
    return PickForDraw(probs, SharedRandom().NextInt(1, kHitScale));
}

// With prob 0.25 the draws 1 to 250000 hit. A NaN prob compares false and never hits.
bool CommonFunctions::HitForDraw(double prob, int r) { return prob * kHitScale >= static_cast<double>(r); }

// For weights 0.25 and 0.5 the bounds are 250000 and 750000, so r = 600000 picks index 1. r =
// 900000 passes both and falls back to 0, as an empty list does; callers cannot tell that from a
// real pick of the first entry.
int CommonFunctions::PickForDraw(std::span<const double> probs, int r) {
    std::int64_t bound = 0;
    for (std::size_t i = 0; i < probs.size(); ++i) {
        const double x = probs[i] * kHitScale + static_cast<double>(bound);
        if (static_cast<double>(r) <= x) return static_cast<int>(i);
        // A NaN weight is skipped with the bound unchanged. Otherwise fmin would turn it into
        // 9.0e15 and the next ordinary weight would win.
        if (std::isnan(x)) continue;
        // The running bound keeps only the whole part (toward zero); clamped so that no weight can
        // overflow the integer.
        const double clamped = std::fmax(-9.0e15, std::fmin(9.0e15, std::trunc(x)));
        bound = static_cast<std::int64_t>(clamped);
    }
    return 0;
}

int CommonFunctions::RandomRange(int min, int maxExclusive) {
    // An empty range uses up no draw, and the check also keeps maxExclusive - 1 from overflowing.
    if (maxExclusive <= min) return min;
    return SharedRandom().NextInt(min, maxExclusive - 1);
}

float CommonFunctions::RandomValue() { return SharedRandom().NextFloat01(); }

std::string CommonFunctions::MD5Code(std::string_view text) {
    // The algorithm is looked up once (a lookup per call costs more than hashing a short text) and each
    // thread keeps one context for its digests.
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    struct ContextDeleter {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (md5 == nullptr || context == nullptr) return {};
    // Initialising again resets the thread's context, so nothing of an earlier digest, even a
    // failed one, carries over.
    if (EVP_DigestInit_ex(context.get(), md5, nullptr) != 1 || EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}


std::string CommonFunctions::XOR(std::string_view source, std::string_view key) {
    const std::string& keyBytes = CachedKeyBytes(key);
    std::string out(source);
    // Without this return the modulo below would divide by zero.
    if (keyBytes.empty()) return out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^
                                   static_cast<unsigned char>(keyBytes[i % keyBytes.size()]));
    return out;
}

std::string CommonFunctions::EnCrypt(std::string_view source) { return EnCrypt(source, CryptKey); }

std::string CommonFunctions::DeCrypt(std::string_view scrambled) { return DeCrypt(scrambled, CryptKey); }

// The fixed width replaces separators: byte 7 becomes "007" and byte 65 "065".
std::string CommonFunctions::EnCrypt(std::string_view source, std::string_view key) {
    const std::string bytes = XOR(source, key);
    std::string out(bytes.size() * 3, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i * 3] = static_cast<char>('0' + b / 100);
        out[i * 3 + 1] = static_cast<char>('0' + (b / 10) % 10);
        out[i * 3 + 2] = static_cast<char>('0' + b % 10);
    }
    return out;
}

std::string CommonFunctions::DeCrypt(std::string_view scrambled, std::string_view key) {
    // Empty input passes this check and also decodes to empty text, so an empty result alone does
    // not prove damage.
    if (scrambled.size() % 3 != 0) return {};
    std::string bytes(scrambled.size() / 3, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int value = 0;
        for (int k = 0; k < 3; ++k) {
            const char c = scrambled[i * 3 + static_cast<std::size_t>(k)];
            if (c < '0' || c > '9') return {};
            value = value * 10 + (c - '0');
        }
        // Three digits can reach 999, so the range is checked before narrowing to a byte.
        if (value > 255) return {};
        bytes[i] = static_cast<char>(value);
    }
    // Sanitising must follow the XOR, since only then are the bytes text again. A wrong key is not
    // detected here and yields garbled text.
    return text::SanitiseUtf8(XOR(bytes, key));
}

float CommonFunctions::SetGridHeight(int childCount, int columnCount, float cellHeight,
                                     float verticalSpacing) {
    if (columnCount <= 0 || childCount <= 0) return 0.0f;
    // Rounds up in integers: 7 children in 3 columns give 9 / 3 = 3 rows, so cells of 100 with
    // spacing 10 are 320 high.
    const int rows = (childCount + columnCount - 1) / columnCount;
    return cellHeight * static_cast<float>(rows) + verticalSpacing * static_cast<float>(rows - 1);
}

CommonFunctions::Vector2 CommonFunctions::ScreenPointToUIPoint(Vector2 screenPoint, Vector2 rectPivotOnScreen,
                                                               float screenPixelsPerUnit) {
    // A zero scale yields the origin instead of dividing by zero.
    if (screenPixelsPerUnit == 0.0f) return {};
    return {(screenPoint.x - rectPivotOnScreen.x) / screenPixelsPerUnit,
            (screenPoint.y - rectPivotOnScreen.y) / screenPixelsPerUnit};
}

// Turning (1, 0) by 90 degrees gives about (0, 1), which is counter-clockwise when y points up.
CommonFunctions::Vector2 CommonFunctions::DirectionRotate(Vector2 direction, float angleDegrees) {
    const double a = static_cast<double>(angleDegrees) * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {static_cast<float>(direction.x * c - direction.y * s),
            static_cast<float>(direction.x * s + direction.y * c)};
}
