/*
 * Turns each message object into JSON text and back. Visit and VisitItem hold one list of member
 * names and fields per class, and both directions run it: a Writer appends the members straight to
 * the output string, while a Reader looks them up by name in a parsed JSON tree. Reading passes
 * through a depth check, the parser and the member reads, and a failure at any of these steps
 * gives nothing rather than a partly filled message. No state is kept between calls.
 */
#include "net/Messages.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

namespace {

using Json = nlohmann::ordered_json;

// Deeper JSON than this is refused before parsing; no message nests beyond three levels.
constexpr int kMaxJsonDepth = 16;

// Counts open brackets outside strings, so 16 nested arrays pass and the 17th "[" stops the scan.
// It does not match bracket kinds or validate anything; unbalanced text is left for the parser to
// refuse.
bool DepthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is consumed here, so an escaped quote does not end
            // the string and brackets behind it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

// Appends a JSON string literal. Besides the escapes JSON needs, "&", "=" and "<" are written as \u
// escapes so the text never breaks the response envelope; bytes that are not UTF-8 become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes copied as they are
    std::size_t i = 0;
    // Copies the pending bytes from run up to i. It has to run before i moves past a byte that is
    // being replaced, or that byte would be copied as well.
    auto flush = [&] { out.append(text.data() + run, i - run); };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\' && c != '&' && c != '=' && c != '<') {
                ++i;
                continue;
            }
            flush();
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: {
                    const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                    out.append(escape, 6);
                }
            }
            run = ++i;
            continue;
        }
        // A multi-byte sequence stays in the run when well formed.
        std::size_t length = 0;
        char32_t cp = 0;
        // Stray continuation bytes, 0xC0, 0xC1 and anything above 0xF4 match no branch, so length
        // stays 0 and the byte is treated as malformed.
        if (c >= 0xC2 && c <= 0xDF) length = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, cp = c & 0x07;
        // The length test also keeps the loop below from reading past the end when the text stops
        // in the middle of a sequence.
        bool ok = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, surrogates and values above U+10FFFF, which have valid-looking
        // bytes: E0 80 80 decodes to 0, below 0x800, and ED A0 80 decodes to 0xD800.
        if (ok && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            i += length;
        } else {
            flush();
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so the rest is examined afresh: E2 82 41 gives two U+FFFD
            // and then "A".
            run = ++i;
        }
    }
    flush();
    out.push_back('"');
}

// Declared ahead because the templates in Writer and Reader call them, and name lookup there does
// not find functions of this unnamed namespace that are declared later.
void ReadItems(const Json&, std::vector<RankingDataItem>&, bool&);
void ReadItems(const Json&, std::vector<PassLevelRankingDataItem>&, bool&);
void WriteItem(std::string& out, const RankingDataItem&);
void WriteItem(std::string& out, const PassLevelRankingDataItem&);

// Writes the members of one JSON object straight into text.
struct Writer {
    std::string& out;
    bool first = true;

    void Name(const char* name) {
        out.push_back(first ? '{' : ',');
        first = false;
        AppendJsonString(out, name);
        out.push_back(':');
    }
    void operator()(const char* name, std::int32_t value) {
        Name(name);
        // The longest value, -2147483648, takes 11 characters, so the conversion always fits.
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, end);
    }
    void operator()(const char* name, const std::string& value) {
        Name(name);
        AppendJsonString(out, value);
    }
    void operator()(const char* name, WebDateTime value) {
        Name(name);
        AppendJsonString(out, FormatWebDateTime(value));
    }
    template <class Item>
    void operator()(const char* name, const std::vector<Item>& items) {
        Name(name);
        out.push_back('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) out.push_back(',');
            WriteItem(out, items[i]);
        }
        out.push_back(']');
    }
    // The opening brace is written by the first Name call, so an object without members still
    // needs both braces here.
    void Finish() { out += first ? "{}" : "}"; }
};

// Fills fields from one JSON object. A failure only clears ok, which is never set back to true,
// and the remaining members are still visited; the caller must test ok before using the result.
struct Reader {
    const Json& json;
    bool ok = true;

    const Json* Member(const char* name) const {
        const auto it = json.find(name);
        return it == json.end() ? nullptr : &*it;
    }
    void operator()(const char* name, std::int32_t& value) {
        const Json* m = Member(name);
        if (!m) return;
        // The parser stores non-negative integers as unsigned, and is_number_integer is true for
        // those too, so this test comes first. 2147483648 fails the limit; fractions and null
        // reach the last branch and fail.
        if (m->is_number_unsigned()) {
            const auto v = m->get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) ok = false;
            else value = static_cast<std::int32_t>(v);
        } else if (m->is_number_integer()) {
            const auto v = m->get<std::int64_t>();
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                ok = false;
            else value = static_cast<std::int32_t>(v);
        } else {
            ok = false;
        }
    }
    void operator()(const char* name, std::string& value) {
        const Json* m = Member(name);
        if (!m || m->is_null()) return;
        if (!m->is_string()) ok = false;
        else value = m->get<std::string>();
    }
    void operator()(const char* name, WebDateTime& value) {
        const Json* m = Member(name);
        if (!m) return;
        if (!m->is_string()) {
            ok = false;
            return;
        }
        const auto parsed = ParseWebDateTime(m->get_ref<const std::string&>());
        if (!parsed) ok = false;
        else value = *parsed;
    }
    template <class Item>
    void operator()(const char* name, std::vector<Item>& items) {
        const Json* m = Member(name);
        if (!m || m->is_null()) return;
        if (!m->is_array()) {
            ok = false;
            return;
        }
        items.clear();
        ReadItems(*m, items, ok);
    }
};

// ---- the fields of every class, in declaration order ------------------------------------------------

template <class M, class V>
void VisitBase(M& m, V& v) {
    v("requestOrResponseType", m.requestOrResponseType);
}

// M is const when writing and plain when reading, so T drops the const before the comparisons. The
// order of the calls is the order of the members in the output; reading does not depend on it. A
// class without a branch of its own stops the build at the static_assert.
template <class M, class V>
void Visit(M& m, V& v) {
    using T = std::remove_const_t<M>;
    VisitBase(m, v);
    if constexpr (std::is_same_v<T, UploadPlayerDataRequest>) {
        v("userId", m.userId);
        v("nickname", m.nickname);
        v("sumZhanLi", m.sumZhanLi);
        v("battleZhanLi", m.battleZhanLi);
        v("passLevel", m.passLevel);
        v("gold", m.gold);
        v("createDateTime", m.createDateTime);
        v("lastUpdateDateTime", m.lastUpdateDateTime);
        v("passLevelLastUpdateDateTime", m.passLevelLastUpdateDateTime);
    } else if constexpr (std::is_same_v<T, GetRankingDataRequest>) {
        v("userId", m.userId);
    } else if constexpr (std::is_same_v<T, ChangeNicknameRequest>) {
        v("userId", m.userId);
        v("nickname", m.nickname);
    } else if constexpr (std::is_same_v<T, CheckSupportCodeRequest>) {
        v("userId", m.userId);
        v("supportCode", m.supportCode);
    } else if constexpr (std::is_same_v<T, CheckSupportCodeResponse>) {
        v("supportReceipt", m.supportReceipt);
    } else if constexpr (std::is_same_v<T, NeedUpdateVersionResponse>) {
        v("updateLogString", m.updateLogString);
    } else if constexpr (std::is_same_v<T, RankingDataResponse>) {
        v("rankingDataItems", m.rankingDataItems);
        v("selfRank", m.selfRank);
        v("selfSumZhanLi", m.selfSumZhanLi);
        v("selfBattleZhanLi", m.selfBattleZhanLi);
        v("passLevelRankingDataItems", m.passLevelRankingDataItems);
        v("selfPassLevelRank", m.selfPassLevelRank);
        v("selfPassLevel", m.selfPassLevel);
    } else {
        static_assert(std::is_same_v<T, WebDataBase>);
    }
}

template <class M, class V>
void VisitItem(M& m, V& v) {
    using T = std::remove_const_t<M>;
    v("nickname", m.nickname);
    if constexpr (std::is_same_v<T, RankingDataItem>) {
        v("sumZhanLi", m.sumZhanLi);
        v("battleZhanLi", m.battleZhanLi);
    } else {
        v("passLevel", m.passLevel);
    }
}

// Each item gets its own Writer on the shared string, so its braces and commas are independent of
// the enclosing object's.
template <class Item>
void WriteItemImpl(std::string& out, const Item& item) {
    Writer writer{out};
    VisitItem(item, writer);
    writer.Finish();
}
void WriteItem(std::string& out, const RankingDataItem& item) { WriteItemImpl(out, item); }
void WriteItem(std::string& out, const PassLevelRankingDataItem& item) { WriteItemImpl(out, item); }

// Stops at the first element that is not an object or has a bad member. Each element starts from a
// new Item, so a missing member gets its default and not the previous row's value.
template <class Item>
void ReadItemsImpl(const Json& array, std::vector<Item>& items, bool& ok) {
    for (const auto& element : array) {
        if (!element.is_object()) {
            ok = false;
            return;
        }
        Item item;
        Reader reader{element};
        VisitItem(item, reader);
        if (!reader.ok) {
            ok = false;
            return;
        }
        items.push_back(std::move(item));
    }
}
void ReadItems(const Json& a, std::vector<RankingDataItem>& items, bool& ok) { ReadItemsImpl(a, items, ok); }
void ReadItems(const Json& a, std::vector<PassLevelRankingDataItem>& items, bool& ok) { ReadItemsImpl(a, items, ok); }

template <class M>
std::string ToJsonImpl(const M& message) {
    std::string out;
    // A starting capacity only, to save reallocations: two lists of 100 rows reserve 256 + 64 *
    // 200 = 13056 bytes, and longer text still grows the string.
    if constexpr (std::is_same_v<M, RankingDataResponse>)
        out.reserve(256 + 64 * (message.rankingDataItems.size() + message.passLevelRankingDataItems.size()));
    else
        out.reserve(256);
    Writer writer{out};
    Visit(message, writer);
    writer.Finish();
    return out;
}

template <class M>
std::optional<M> FromJsonImpl(std::string_view text) {
    if (!DepthWithinLimit(text)) return std::nullopt;
    // With false as the third argument a syntax error yields a discarded value instead of an
    // exception, which the next line turns into nothing.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    M message;
    Reader reader{json};
    Visit(message, reader);
    if (!reader.ok) return std::nullopt;
    return message;
}

}  // namespace

// The type of *this is the exact class, so each ToJson override selects its own branch in Visit.
// FromJson builds the class it is called on; requestOrResponseType is read like any other field
// and does not choose the type.
#define FK_MESSAGE_JSON(Class)                                                        \
    std::string Class::ToJson() const { return ToJsonImpl(*this); }                   \
    std::optional<Class> Class::FromJson(std::string_view json) { return FromJsonImpl<Class>(json); }

FK_MESSAGE_JSON(WebDataBase)
FK_MESSAGE_JSON(UploadPlayerDataRequest)
FK_MESSAGE_JSON(GetRankingDataRequest)
FK_MESSAGE_JSON(ChangeNicknameRequest)
FK_MESSAGE_JSON(CheckSupportCodeRequest)
FK_MESSAGE_JSON(CheckSupportCodeResponse)
FK_MESSAGE_JSON(NeedUpdateVersionResponse)
FK_MESSAGE_JSON(RankingDataResponse)
