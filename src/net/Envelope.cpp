/*
 * Builds and reads the signed key=value texts exchanged with a server. A request is collected in a
 * FormFields, gets a check field computed over its fields and the key, and is written out by
 * EncodeForm; PostInput and CheckMd5Code are the reverse path. A response carries a data field and
 * a check over that data, which ReadCheckedResponse compares before it hands the data out. Parsers
 * return an empty optional for input they refuse. The overloads without a key argument use the
 * shared Md5Key, so both ends must hold the same one.
 */
#include "net/Envelope.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/CommonFunctions.h"
#include "text/Utf8.h"
#include "fk_build_settings.h"
#include "net/Messages.h"

namespace {

constexpr std::string_view kPageMark = "<!DOCTYPE html>";

// Returns at least one piece: empty text gives one empty piece, and "a&&b" gives "a", "" and "b".
// The separator must not be empty, or the search would not move on. The pieces point into text,
// which has to outlive them.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text) { return text::IsValidUtf8(text); }

// Joins name, value and key for each field in form order: a=1 and b=2 with key K give "a1Kb2K".
// The order therefore matters to the digest. The check field is left out because it holds the
// result.
std::string RequestDigestText(const FormFields& form, std::string_view key) {
    std::string text;
    for (const auto& [name, value] : form) {
        if (name == ServerCommonDefine::CheckString) continue;
        text += name;
        text += value;
        text += key;
    }
    return text;
}

}  // namespace

// ---- FormFields -----------------------------------------------------------------------------------

FormFields::FormFields(std::initializer_list<Field> fields) {
    // Goes through Add, so if a name is repeated in the list the first value stays.
    for (const auto& field : fields) Add(field.first, field.second);
}

bool FormFields::Add(std::string name, std::string value) {
    if (Contains(name)) return false;
    fields_.emplace_back(std::move(name), std::move(value));
    return true;
}

// An existing field keeps its place, and with it its position in the digest text; a new one goes
// to the end.
void FormFields::Set(std::string_view name, std::string value) {
    for (auto& field : fields_) {
        if (field.first == name) {
            field.second = std::move(value);
            return;
        }
    }
    fields_.emplace_back(std::string(name), std::move(value));
}

bool FormFields::Remove(std::string_view name) {
    const auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return f.first == name; });
    if (it == fields_.end()) return false;
    fields_.erase(it);
    return true;
}

// The pointer leads into the form and must not be used after fields are added or removed.
const std::string* FormFields::Find(std::string_view name) const {
    for (const auto& field : fields_)
        if (field.first == name) return &field.second;
    return nullptr;
}

// ---- ServerCommonDefine ---------------------------------------------------------------------------

const std::vector<int> ServerCommonDefine::enableVersionList{3};
std::string ServerCommonDefine::Md5Key = FK_BUILD_MESSAGE_KEY;

bool ServerCommonDefine::IsValidMd5Key(std::string_view key) {
    // Lower-case digits are refused. The key is mixed into the digest as text, so the same key in
    // another case would give other digests.
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool ServerCommonDefine::SetMd5Key(std::string key) {
    if (!IsValidMd5Key(key)) return false;
    Md5Key = std::move(key);
    return true;
}

const std::string& ServerCommonDefine::CryptKey() { return CommonFunctions::CryptKey; }

std::string ServerCommonDefine::MD5Code(std::string_view text) { return CommonFunctions::MD5Code(text); }
int ServerCommonDefine::RandomInt(int min, int max) { return CommonFunctions::RandomInt(min, max); }
bool ServerCommonDefine::RandomHit(double rate) { return CommonFunctions::RandomHit(rate); }
int ServerCommonDefine::RandomHit(std::span<const double> rates) { return CommonFunctions::RandomHit(rates); }
std::string ServerCommonDefine::XOR(std::string_view source, std::string_view key) {
    return CommonFunctions::XOR(source, key);
}
std::string ServerCommonDefine::EnCrypt(std::string_view source) { return CommonFunctions::EnCrypt(source); }
std::string ServerCommonDefine::DeCrypt(std::string_view scrambled) { return CommonFunctions::DeCrypt(scrambled); }

WebDateTime ServerCommonDefine::GetTime(std::int64_t seconds) {
    // Seconds outside years 1 to 9999 (for example from a damaged answer) are clamped, not overflowed.
    constexpr std::int64_t kFirst = -62135596800LL;  // 0001-01-01 00:00:00
    constexpr std::int64_t kLast = 253402300799LL;   // 9999-12-31 23:59:59
    if (seconds < kFirst) return kWebDateTimeMin;
    if (seconds > kLast) return WebDateTime{std::chrono::seconds{kLast}};
    return WebDateTime{std::chrono::seconds{seconds}};
}

std::int64_t ServerCommonDefine::GetTimeStamp(WebDateTime dateTime) {
    const std::int64_t ms = dateTime.time_since_epoch().count();
    std::int64_t whole = ms / 1000;
    std::int64_t rest = ms % 1000;
    // Division truncates towards zero, so times before 1970 are moved to the second below: -1500
    // ms becomes whole -2 and rest 500.
    if (rest < 0) {
        rest += 1000;
        whole -= 1;
    }
    // Rounds to the nearest second and a half to the even one: 2500 ms gives 2, 3500 ms gives 4,
    // and -1500 ms gives -2.
    if (rest > 500 || (rest == 500 && (whole % 2 != 0))) whole += 1;
    return whole;
}

// Strict reading of a form body: each piece must be one name and one value with a single "=", and
// no name may repeat. An empty body or a trailing "&" yields an empty piece and is refused too.
// Names are taken as written; only values are decoded.
std::optional<FormFields> ServerCommonDefine::PostInput(std::string_view body) {
    if (!IsUtf8(body)) return std::nullopt;
    FormFields form;
    for (const std::string_view piece : Split(body, "&")) {
        const auto parts = Split(piece, "=");
        if (parts.size() != 2) return std::nullopt;
        auto value = UrlDecode(parts[1]);
        // The value is checked again after decoding, because escapes such as %FF can produce bytes
        // that were not visible in the body.
        if (!value || !IsUtf8(*value)) return std::nullopt;
        if (!form.Add(std::string(parts[0]), std::move(*value))) return std::nullopt;
    }
    return form;
}

bool ServerCommonDefine::CheckMd5Code(const FormFields& form) { return CheckMd5Code(form, Md5Key); }

// Recomputes the check from the other fields in their received order. A form without a check field
// fails.
bool ServerCommonDefine::CheckMd5Code(const FormFields& form, std::string_view key) {
    const std::string* check = form.Find(CheckString);
    if (!check) return false;
    return DigestEquals(ComputeRequestCheck(form, key), *check);
}

// ---- requests -------------------------------------------------------------------------------------

std::string ComputeRequestCheck(const FormFields& form, std::string_view key) {
    return CommonFunctions::MD5Code(RequestDigestText(form, key));
}

void AddFormFieldsMd5code(FormFields& form) { AddFormFieldsMd5code(form, ServerCommonDefine::Md5Key); }

void AddFormFieldsMd5code(FormFields& form, std::string_view key) {
    // The old check is removed first because Add refuses a name that exists; signing a form twice
    // thus leaves one fresh check at the end.
    form.Remove(ServerCommonDefine::CheckString);
    std::string check = ComputeRequestCheck(form, key);
    form.Add(std::string(ServerCommonDefine::CheckString), std::move(check));
}

FormFields BuildRequestForm(enRequestType type, const WebDataBase& message) {
    return BuildRequestForm(type, message.ToJson(), ServerCommonDefine::Md5Key);
}

FormFields BuildRequestForm(enRequestType type) {
    return BuildRequestForm(type, std::nullopt, ServerCommonDefine::Md5Key);
}

// The fields are added in a fixed order with the check last. No dataJson means that there is no
// data field at all, whereas an empty string still adds one and changes the digest.
FormFields BuildRequestForm(enRequestType type, const std::optional<std::string>& dataJson, std::string_view key,
                            int protocolVersion) {
    FormFields form;
    form.Add(std::string(ServerCommonDefine::RequestTypeString), std::to_string(static_cast<int>(type)));
    form.Add(std::string(ServerCommonDefine::VersionString), std::to_string(protocolVersion));
    if (dataJson) form.Add(std::string(ServerCommonDefine::DataString), *dataJson);
    AddFormFieldsMd5code(form, key);
    return form;
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // The unsigned type keeps the shift below from going negative for bytes above 0x7F.
        // Encoding goes byte by byte, so é becomes %C3%A9 and a space %20.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::optional<std::string> UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Two more characters must follow the percent sign, so "%4" at the end is refused,
            // while "%4A" gives 4 * 16 + 10 = 74, the letter J.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string EncodeForm(const FormFields& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        // After the first field the text holds at least its "=", so this test is true for the
        // later fields even if names are empty.
        if (!out.empty()) out.push_back('&');
        out += UrlEncode(name);
        out.push_back('=');
        out += UrlEncode(value);
    }
    return out;
}

// ---- responses ------------------------------------------------------------------------------------

std::string WriteResponse(std::string_view dataJson) { return WriteResponse(dataJson, ServerCommonDefine::Md5Key); }

// Here the digest covers just the JSON followed by the key, not the field names as in requests.
// The JSON is written unescaped, so it must contain no "&" or "=", or JieXiReponse will refuse the
// response.
std::string WriteResponse(std::string_view dataJson, std::string_view key) {
    std::string digestText(dataJson);
    digestText += key;
    std::string out;
    out.reserve(dataJson.size() + 48);
    out += ServerCommonDefine::DataString;
    out.push_back('=');
    out += dataJson;
    out.push_back('&');
    out += ServerCommonDefine::CheckString;
    out.push_back('=');
    out += CommonFunctions::MD5Code(digestText);
    return out;
}

// Splits a response into its fields without decoding the values. A web page appended to the answer
// is cut off and empty lines are dropped, so "\r\nt=5\r\n<!DOCTYPE html>..." is read as "t=5".
// Breaks between non-empty lines are kept, since they may belong to a value covered by the digest.
std::optional<FormFields> JieXiReponse(std::string_view text) {
    const std::size_t page = text.find(kPageMark);
    if (page != std::string_view::npos) text = text.substr(0, page);
    std::string joined;
    for (const std::string_view line : Split(text, "\r\n")) {
        if (line.empty()) continue;
        if (!joined.empty()) joined += "\r\n";
        joined += line;
    }
    FormFields fields;
    for (const std::string_view piece : Split(joined, "&")) {
        const auto parts = Split(piece, "=");
        if (parts.size() != 2) return std::nullopt;
        if (!fields.Add(std::string(parts[0]), std::string(parts[1]))) return std::nullopt;
    }
    return fields;
}

std::optional<std::string> ReadCheckedResponse(std::string_view text) {
    return ReadCheckedResponse(text, ServerCommonDefine::Md5Key);
}

// A bad format, a missing field and a wrong check all give the same empty result. The data is
// returned as a copy because fields ends with this call.
std::optional<std::string> ReadCheckedResponse(std::string_view text, std::string_view key) {
    const auto fields = JieXiReponse(text);
    if (!fields) return std::nullopt;
    const std::string* data = fields->Find(ServerCommonDefine::DataString);
    const std::string* check = fields->Find(ServerCommonDefine::CheckString);
    if (!data || !check) return std::nullopt;
    std::string digestText = *data;
    digestText += key;
    if (!DigestEquals(CommonFunctions::MD5Code(digestText), *check)) return std::nullopt;
    return *data;
}

// The time answer carries no check field, so it is read by ReadServerTimeResponse and not by
// ReadCheckedResponse.
std::string WriteServerTimeResponse(std::int64_t seconds) { return "t=" + std::to_string(seconds); }

std::optional<std::int64_t> ReadServerTimeResponse(std::string_view text) {
    const auto fields = JieXiReponse(text);
    if (!fields) return std::nullopt;
    const std::string* t = fields->Find("t");
    if (!t || t->empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* first = t->data();
    const char* last = t->data() + t->size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole value must be a number that fits 64 bits: "12x", "+5" and " 5" are refused, while
    // a minus sign is accepted.
    if (ec != std::errc{} || ptr != last) return std::nullopt;
    return value;
}

// Collects the differences of all bytes before deciding, so the loop does not stop at the first
// mismatch; only a different length ends it early. The comparison is case-sensitive.
bool DigestEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return diff == 0;
}
