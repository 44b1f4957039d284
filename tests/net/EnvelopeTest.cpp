/*
 * Checks the signed text envelopes exchanged with a server: form-encoded requests, "data" and
 * "check" responses, and a plain time answer. A request is built as ordered fields, gets an MD5
 * check over them, is URL-encoded, and is then parsed and verified again as the receiving side
 * would do it. Responses are read from raw text that may carry blank lines and an HTML page behind
 * the envelope. Expected digests come from a separate helper, so an error in the code under test
 * cannot confirm itself. The last tests cover time conversion and the accepted key format.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "net/Envelope.h"
#include "net/Messages.h"

namespace {

// Passed explicitly in most calls, so those tests do not depend on the process-wide key.
const std::string kKey = "0123456789ABCDEF0123456789ABCDEF";

// Upper-case hex MD5 computed here, apart from the code under test.
std::string Md5(const std::string& text) {
    // The buffer fits the largest digest OpenSSL offers; length reports the 16 bytes MD5 really
    // wrote, which become 32 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xE7 gives 14 and 7, written as "E7".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Keeps order and repetitions, so comparing the result also checks the sequence of the fields.
std::vector<std::string> Names(const FormFields& form) {
    std::vector<std::string> names;
    for (const auto& [name, value] : form) names.push_back(name);
    return names;
}

TEST(RequestForm, RankingRequestHasFieldsInOrderAndTheDigestOverNamesValuesAndKey) {
    GetRankingDataRequest request;
    request.userId = "D41D8CD98F00B204E9800998ECF8427E";
    const std::string json = request.ToJson();
    const FormFields form = BuildRequestForm(enRequestType::GetRankingData, json, kKey);

    EXPECT_EQ(Names(form), (std::vector<std::string>{"requestType", "version", "data", "check"}));
    EXPECT_EQ(*form.Find("requestType"), "1");
    EXPECT_EQ(*form.Find("version"), "3");
    EXPECT_EQ(*form.Find("data"), json);
    // Each field adds its name, its value and then the key to the digested text. The check field
    // comes last and is not part of its own digest.
    EXPECT_EQ(*form.Find("check"),
              Md5("requestType" + std::string("1") + kKey + "version" + "3" + kKey + "data" + json + kKey));
    EXPECT_TRUE(ServerCommonDefine::CheckMd5Code(form, kKey));
}

TEST(RequestForm, RequestWithoutMessageHasThreeFieldsAndItsDigestCoversTheFirstTwo) {
    // Without a message the data field is left out altogether, not sent empty, so the digest ends
    // after the version.
    const FormFields form = BuildRequestForm(enRequestType::UploadPlayerData, std::nullopt, kKey);
    EXPECT_EQ(Names(form), (std::vector<std::string>{"requestType", "version", "check"}));
    EXPECT_EQ(*form.Find("check"), Md5("requestType0" + kKey + "version3" + kKey));
}

TEST(RequestForm, DefaultOverloadsUseTheProcessKey) {
    // The key is global to the process; it is restored at the end so that other tests find the
    // former one.
    const std::string saved = ServerCommonDefine::Md5Key;
    ASSERT_TRUE(ServerCommonDefine::SetMd5Key(kKey));
    ChangeNicknameRequest request;
    request.userId = "U";
    request.nickname = "霜原骑士";
    const FormFields form = BuildRequestForm(enRequestType::ChangeNickname, request);
    EXPECT_EQ(*form.Find("requestType"), "2");
    EXPECT_EQ(*form.Find("check"),
              Md5("requestType2" + kKey + "version3" + kKey + "data" + request.ToJson() + kKey));
    EXPECT_TRUE(ServerCommonDefine::CheckMd5Code(form));
    ServerCommonDefine::Md5Key = saved;
}

TEST(RequestForm, SwappingTwoFieldsChangesTheDigest) {
    // The same pairs in another order give another digest text, because names and values are
    // joined in field order.
    FormFields a{{"requestType", "1"}, {"version", "3"}};
    FormFields b{{"version", "3"}, {"requestType", "1"}};
    EXPECT_NE(ComputeRequestCheck(a, kKey), ComputeRequestCheck(b, kKey));
    AddFormFieldsMd5code(a, kKey);
    // b carries a's check but in another order: refused.
    b.Add("check", *a.Find("check"));
    EXPECT_TRUE(ServerCommonDefine::CheckMd5Code(a, kKey));
    EXPECT_FALSE(ServerCommonDefine::CheckMd5Code(b, kKey));
}

TEST(RequestForm, CheckFailsWithoutCheckWithAWrongOneOrAnotherKey) {
    FormFields form = BuildRequestForm(enRequestType::GetRankingData, std::string("{}"), kKey);
    EXPECT_TRUE(ServerCommonDefine::CheckMd5Code(form, kKey));
    EXPECT_FALSE(ServerCommonDefine::CheckMd5Code(form, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));

    // The variants below are copies of one valid form with a single change each, so a refusal can
    // be traced to that change.
    FormFields lower = form;
    std::string check = *form.Find("check");
    // The cast to unsigned char is required, since tolower is undefined for negative char values.
    // The digits keep their meaning in lower case, yet the comparison is exact and refuses them.
    for (char& c : check) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower.Set("check", check);
    EXPECT_FALSE(ServerCommonDefine::CheckMd5Code(lower, kKey));

    FormFields tampered = form;
    // Replaces the value but leaves the old check in place, which no longer matches.
    tampered.Set("data", "{\"userId\":\"other\"}");
    EXPECT_FALSE(ServerCommonDefine::CheckMd5Code(tampered, kKey));

    FormFields missing = form;
    missing.Remove("check");
    EXPECT_FALSE(ServerCommonDefine::CheckMd5Code(missing, kKey));
}

TEST(RequestForm, ChineseNicknameSurvivesEncodingAndTheServerCheck) {
    ChangeNicknameRequest request;
    request.userId = "ABC";
    request.nickname = "白骑士 & 霜=原";
    const FormFields form = BuildRequestForm(enRequestType::ChangeNickname, request.ToJson(), kKey);
    const std::string body = EncodeForm(form);
    // The first character of the nickname starts with byte E7 in UTF-8, so finding neither that
    // byte nor a space shows that both were escaped.
    EXPECT_EQ(body.find_first_of(" \xE7"), std::string::npos) << body;  // all escaped, ASCII only

    const auto parsed = ServerCommonDefine::PostInput(body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, form);
    // The digest covers decoded values, so it matches again only because parsing restored the
    // exact text.
    EXPECT_TRUE(ServerCommonDefine::CheckMd5Code(*parsed, kKey));
    const auto back = ChangeNicknameRequest::FromJson(*parsed->Find("data"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nickname, "白骑士 & 霜=原");
}

TEST(PostInput, ReadsNamesAndDecodedValuesInBodyOrder) {
    // Splitting happens before decoding: the %26 in a becomes an ampersand inside the value and
    // does not start a new field. A plus sign decodes to a space, and "c=" is a present field with
    // an empty value.
    const auto form = ServerCommonDefine::PostInput("b=1+2&a=%E7%99%BD%26x&c=");
    ASSERT_TRUE(form);
    EXPECT_EQ(Names(*form), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(*form->Find("b"), "1 2");
    EXPECT_EQ(*form->Find("a"), "白&x");
    EXPECT_EQ(*form->Find("c"), "");
}

TEST(PostInput, MalformedBodiesGiveNothing) {
    const std::vector<std::string> bodies = {
        "",                   // one piece without "="
        "a",                  // no "="
        "a=1=2",              // three parts
        "a=1&&b=2",           // empty piece
        "a=1&",               // trailing "&"
        "a=1&a=2",            // repeated name
        "a=%4",               // short escape
        "a=%ZZ",              // bad escape
        "a=%FF%FE",           // not UTF-8 once decoded
        "a=%C0%80",           // overlong UTF-8
        "a=%ED%A0%80",        // surrogate
        "a=\xff",             // raw byte that is not UTF-8
    };
    // Parsing is all or nothing: "a=1&" is refused whole although its first piece is valid.
    for (const auto& body : bodies) EXPECT_FALSE(ServerCommonDefine::PostInput(body)) << body;
}

TEST(UrlCoding, EncodesEverythingButUnreservedAndDecodesBack) {
    EXPECT_EQ(UrlEncode("aZ09-._~ &=+/"), "aZ09-._~%20%26%3D%2B%2F");
    EXPECT_EQ(UrlEncode("白"), "%E7%99%BD");
    // Decoding is more lenient than encoding: it takes lower-case escapes, and a plus for the
    // space that encoding writes as %20. A literal plus has to arrive as %2B.
    EXPECT_EQ(UrlDecode("%e7%99%bd+%2B"), std::optional<std::string>("白 +"));
    EXPECT_FALSE(UrlDecode("%"));
    EXPECT_FALSE(UrlDecode("abc%2"));
}

TEST(ResponseReader, AcceptsASignedResponseAndIgnoresAnAppendedPageAndBlankLines) {
    const std::string json = R"({"requestOrResponseType":-1,"selfRank":3})";
    const std::string body = WriteResponse(json, kKey);
    // Unlike a request, a response digests just the JSON and the key, without the field name.
    EXPECT_EQ(body, "data=" + json + "&check=" + Md5(json + kKey));
    EXPECT_EQ(ReadCheckedResponse(body, kKey), std::optional<std::string>(json));

    // The page contains "=" and "&" of its own, so it has to be cut off before the body is split
    // into fields.
    const std::string withPage = "\r\n" + body + "\r\n\r\n\r\n<!DOCTYPE html>\r\n<html><a href=\"x?a=b&c=d\"></html>";
    EXPECT_EQ(ReadCheckedResponse(withPage, kKey), std::optional<std::string>(json));
    const auto fields = JieXiReponse(withPage);
    ASSERT_TRUE(fields);
    EXPECT_EQ(Names(*fields), (std::vector<std::string>{"data", "check"}));
}

TEST(ResponseReader, BlankLinesInsideTheEnvelopeVanishButOtherLineBreaksStay) {
    const auto fields = JieXiReponse("a=1\r\n\r\n&b=2\r\nx");
    ASSERT_TRUE(fields);
    // Two line breaks in a row form a blank line, and one of them goes, leaving "1\r\n". The
    // single break in b is kept.
    EXPECT_EQ(*fields->Find("a"), "1\r\n");
    EXPECT_EQ(*fields->Find("b"), "2\r\nx");
}

TEST(ResponseReader, RefusesMalformedIncompleteAndWronglySignedResponses) {
    const std::string json = "{}";
    const std::string good = WriteResponse(json, kKey);
    struct Case {
        const char* what;
        std::string body;
    };
    // Several bodies carry a digest that is right for their data, such as the one with two equals
    // signs, so their structure alone must cause the refusal.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"only a page", "<!DOCTYPE html><html></html>"},
        {"piece without =", "data={}&check"},
        {"piece with two =", "data=a=b&check=" + Md5("a=b" + kKey)},
        {"repeated name", good + "&data={}"},
        {"no check", "data={}"},
        {"no data", "check=" + Md5(json + kKey)},
        {"wrong digest", "data={}&check=" + Md5(json + "X")},
        {"digest over the name too", "data={}&check=" + Md5("data" + json + kKey)},
        {"lower-case digest", "data={}&check=" + [&] {
             std::string s = Md5(json + kKey);
             for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             return s;
         }()},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadCheckedResponse(c.body, kKey)) << c.what;
    EXPECT_FALSE(JieXiReponse(""));
    // The unmodified body still reads, which ties the refusals above to the changes made.
    EXPECT_TRUE(ReadCheckedResponse(good, kKey));
}

TEST(ResponseWriter, MessagesWithAmpersandsAndEqualsSignsStillRead) {
    RankingDataResponse response;
    response.rankingDataItems.emplace_back("a&b=c<!DOCTYPE html>", 5, 4);
    const std::string json = response.ToJson();
    // Response bodies are not URL-encoded, so the JSON itself must keep these characters out; a
    // raw "=" or "&" would break the splitting, and "<" could look like the start of the page.
    EXPECT_EQ(json.find_first_of("&=<"), std::string::npos) << json;
    const auto data = ReadCheckedResponse(WriteResponse(json, kKey) + "<!DOCTYPE html>", kKey);
    ASSERT_TRUE(data);
    const auto back = RankingDataResponse::FromJson(*data);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, response);
}

TEST(ServerTime, AnswerCarriesTAndReadsBack) {
    EXPECT_EQ(WriteServerTimeResponse(1700000000), "t=1700000000");
    EXPECT_EQ(ReadServerTimeResponse("t=1700000000\r\n\r\n<!DOCTYPE html><p>"), std::optional<std::int64_t>(1700000000));
    EXPECT_EQ(ReadServerTimeResponse("x=1&t=-5"), std::optional<std::int64_t>(-5));
    // The last value has 20 digits and exceeds the signed 64-bit range, so it must be refused and
    // not wrap around.
    for (const char* bad : {"", "t=", "t=12a", "t=1.5", "u=1", "t=1&t=2", "t=99999999999999999999"})
        EXPECT_FALSE(ReadServerTimeResponse(bad)) << bad;
}

TEST(TimeConversion, EpochAndRoundTripsWithoutZones) {
    EXPECT_EQ(FormatWebDateTime(ServerCommonDefine::GetTime(0)), "1970-01-01T00:00:00");
    // Negative values lie before 1970; the lowest one is the start of year 1, the same instant as
    // kWebDateTimeMin.
    for (std::int64_t n : {0LL, 1LL, -1LL, 1700000000LL, 4102444800LL, -62135596800LL})
        EXPECT_EQ(ServerCommonDefine::GetTimeStamp(ServerCommonDefine::GetTime(n)), n) << n;
    EXPECT_EQ(ServerCommonDefine::GetTimeStamp(kWebDateTimeMin), -62135596800LL);
    // Out-of-range seconds (a damaged time answer) clamp instead of overflowing.
    EXPECT_EQ(FormatWebDateTime(ServerCommonDefine::GetTime(INT64_MAX)), "9999-12-31T23:59:59");
    EXPECT_EQ(FormatWebDateTime(ServerCommonDefine::GetTime(INT64_MIN)), "0001-01-01T00:00:00");
}

TEST(TimeConversion, TimeStampRoundsToNearestWithTiesToEven) {
    using std::chrono::milliseconds;
    struct Case {
        std::int64_t ms;
        std::int64_t seconds;
    };
    // Exact halves go to the even second: 1500 ms gives 2, 2500 ms also gives 2, and -1500 ms
    // gives -2. One millisecond past the half, 2501, rounds to 3.
    for (const Case c : {Case{499, 0}, Case{500, 0}, Case{501, 1}, Case{1500, 2}, Case{2500, 2}, Case{2501, 3},
                         Case{-500, 0}, Case{-1500, -2}, Case{-1499, -1}})
        EXPECT_EQ(ServerCommonDefine::GetTimeStamp(WebDateTime{milliseconds{c.ms}}), c.seconds) << c.ms;
}

TEST(MessageKey, OnlyThirtyTwoUpperCaseHexDigitsAreAccepted) {
    const std::string saved = ServerCommonDefine::Md5Key;
    EXPECT_TRUE(ServerCommonDefine::IsValidMd5Key(saved));  // the build default
    // In turn: empty, partly lower case, 31 digits, 33 digits, and a letter that is not
    // hexadecimal. A refused key must leave the current one unchanged, so nothing needs restoring
    // here.
    for (const char* bad : {"", "0123456789abcdef0123456789ABCDEF", "0123456789ABCDEF0123456789ABCDE",
                            "0123456789ABCDEF0123456789ABCDEF0", "G123456789ABCDEF0123456789ABCDEF"}) {
        EXPECT_FALSE(ServerCommonDefine::SetMd5Key(bad)) << bad;
        EXPECT_EQ(ServerCommonDefine::Md5Key, saved);
    }
}

}  // namespace
