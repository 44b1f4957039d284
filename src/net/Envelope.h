// The signed envelope every message travels in between the game and its server.
//
// A request is an ordered form: "requestType" (the request type's number), "version" (the protocol
// version), "data" (the JSON text of the message, when there is one) and "check", the MD5 of every
// other field's name, value and the message key, concatenated in form order over the plain (not
// URL-encoded) values. It is POSTed as application/x-www-form-urlencoded, fields in the same order.
//
// A response is "data=<json>&check=<MD5(json + key)>", written as it is (no URL encoding). Readers
// ignore everything from the first "<!DOCTYPE html>" on, so a page may follow the envelope, and drop
// blank lines. The response digest covers the data alone.
//
// Everything here is pure (no I/O, no shared state except ServerCommonDefine::Md5Key, which the game
// sets once at start-up) and is used by both the game and its server. The server passes its own key
// explicitly to the overloads that take one, so several servers with different keys can share a process.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/Enums.h"
#include "net/WebDateTime.h"

class WebDataBase;

// Request types (enRequestType: UploadPlayerData 0, GetRankingData 1, ChangeNickname 2) and special
// responses (enResponseType: NeedUpdateVersion 0) are the shared enumerations of data/Enums.h; their
// numbers travel as decimal text.

// An ordered map of text fields: names are unique and keep the order in which they were added.
class FormFields {
public:
    using Field = std::pair<std::string, std::string>;

    FormFields() = default;
    FormFields(std::initializer_list<Field> fields);

    // Appends a field; false (and no change) when the name is already present.
    bool Add(std::string name, std::string value);
    // Replaces the value of a field, or appends it when missing.
    void Set(std::string_view name, std::string value);
    // Removes a field; false when it was missing.
    bool Remove(std::string_view name);

    const std::string* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    const std::vector<Field>& Items() const { return fields_; }
    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    friend bool operator==(const FormFields&, const FormFields&) = default;

private:
    std::vector<Field> fields_;
};

class ServerCommonDefine {
public:
    // Protocol version the game sends with every request.
    static constexpr int version = 3;
    // Protocol versions the server accepts.
    static const std::vector<int> enableVersionList;

    // The constant mixed into every check digest: 32 upper-case hexadecimal digits, the same on the
    // game and the server. The default is the build setting; SetMd5Key replaces it from the settings.
    // Never write it to a log.
    static std::string Md5Key;
    // Sets Md5Key when the text is a valid key (see IsValidMd5Key); false and no change otherwise.
    static bool SetMd5Key(std::string key);
    // 32 upper-case hexadecimal digits.
    static bool IsValidMd5Key(std::string_view key);
    // The scrambling key; the same as CommonFunctions::CryptKey.
    static const std::string& CryptKey();

    static constexpr std::string_view RequestTypeString = "requestType";
    static constexpr std::string_view VersionString = "version";
    static constexpr std::string_view DataString = "data";
    static constexpr std::string_view CheckString = "check";
    static constexpr std::string_view ResponseTypeString = "response";

    static constexpr int NicknameMaxLength = 15;
    static constexpr int RankingCount = 100;
    static constexpr int LockSaveIdDays = 30;

    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits.
    static std::string MD5Code(std::string_view text);
    // The shared random draws of the game (CommonFunctions): main thread only.
    static int RandomInt(int min, int max);
    static bool RandomHit(double rate);
    static int RandomHit(std::span<const double> rates);
    // The text scrambling with CryptKey. The envelope itself does not scramble.
    static std::string XOR(std::string_view source, std::string_view key);
    static std::string EnCrypt(std::string_view source);
    static std::string DeCrypt(std::string_view scrambled);

    // 1970-01-01 00:00:00 plus the seconds, with no time-zone conversion; clamped to years 1 to 9999.
    static WebDateTime GetTime(std::int64_t seconds);
    // Seconds from 1970-01-01 00:00:00 to the date-time, rounded to the nearest whole second (ties to
    // even), with no time-zone conversion.
    static std::int64_t GetTimeStamp(WebDateTime dateTime);

    // Reads a URL-encoded request body: split at every "&", each piece at every "="; a piece that does
    // not give exactly two parts, a repeated name, a bad %-escape or a value that is not UTF-8 makes the
    // result nothing. Values are URL-decoded ("+" is a space), names are kept as they are.
    static std::optional<FormFields> PostInput(std::string_view body);
    // True when the form has "check" and it equals the digest of every other field in form order.
    static bool CheckMd5Code(const FormFields& form);
    static bool CheckMd5Code(const FormFields& form, std::string_view key);
};

// ---- requests -------------------------------------------------------------------------------------

// MD5 of name + value + key over every field except "check", in form order.
std::string ComputeRequestCheck(const FormFields& form, std::string_view key);
// Adds (or replaces) "check" with ComputeRequestCheck, as the last field.
void AddFormFieldsMd5code(FormFields& form);
void AddFormFieldsMd5code(FormFields& form, std::string_view key);

// The signed form of a request: "requestType", "version", "data" (only with a message) and "check".
FormFields BuildRequestForm(enRequestType type, const WebDataBase& message);
FormFields BuildRequestForm(enRequestType type);  // a request with no message object
FormFields BuildRequestForm(enRequestType type, const std::optional<std::string>& dataJson,
                            std::string_view key, int protocolVersion = ServerCommonDefine::version);

// application/x-www-form-urlencoded text of a form, fields in order (UTF-8, RFC 3986 unreserved
// characters kept, everything else %-escaped with upper-case hex).
std::string EncodeForm(const FormFields& form);
std::string UrlEncode(std::string_view text);
// "+" becomes a space and %XX the byte XX; nothing for a broken %-escape.
std::optional<std::string> UrlDecode(std::string_view text);

// ---- responses ------------------------------------------------------------------------------------

// "data=" + dataJson + "&check=" + MD5(dataJson + key). The JSON must hold no "&", "=" or
// "<!DOCTYPE html>" (WebDataBase::ToJson escapes them).
std::string WriteResponse(std::string_view dataJson);
std::string WriteResponse(std::string_view dataJson, std::string_view key);

// The response reader: cuts the text at the first "<!DOCTYPE html>", removes blank lines, then splits
// at "&" and each piece at "="; nothing for a piece without exactly two parts or a repeated name.
std::optional<FormFields> JieXiReponse(std::string_view text);

// The "data" value of a response when the reader accepts it and its "check" equals MD5(data + key);
// nothing for an empty, malformed, incomplete or wrongly signed response.
std::optional<std::string> ReadCheckedResponse(std::string_view text);
std::optional<std::string> ReadCheckedResponse(std::string_view text, std::string_view key);

// The game server's time answer: "t=<seconds>" in the response form, without a digest.
std::string WriteServerTimeResponse(std::int64_t seconds);
// Reads "t" from such an answer; nothing when the answer does not read or "t" is not an integer.
std::optional<std::int64_t> ReadServerTimeResponse(std::string_view text);

// Text equality that takes the same time wherever the texts differ (for digests).
bool DigestEquals(std::string_view a, std::string_view b);
