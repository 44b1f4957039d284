// The game's readers of what comes back from the network: the signed response envelope and its
// messages, the server-time answer, date-times, and the request form the server reads.
//
// Input: the first byte picks the reader, the rest is the text.
// Holds: no reader crashes; whatever a reader accepts, its writer writes again in a form the reader
// reads back to the same value (response data, messages, server time, date-time, form, URL text).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "net/Envelope.h"
#include "net/Messages.h"

namespace {

constexpr std::string_view kKey = "0123456789ABCDEF0123456789ABCDEF";

template <class Message>
void MessageRoundTrip(std::string_view json, const char* kind) {
    const std::optional<Message> message = Message::FromJson(json);
    if (!message) return;
    const std::string written = message->ToJson();
    const std::optional<Message> again = Message::FromJson(written);
    FK_FUZZ_CHECK(again.has_value(), std::string(kind) + ": the reader refuses what the writer wrote: " + written);
    FK_FUZZ_CHECK(*again == *message, std::string(kind) + ": read back differently: " + written);
    // Written messages travel inside the envelope: they must come out of it unchanged.
    const std::optional<std::string> carried = ReadCheckedResponse(WriteResponse(written, kKey), kKey);
    FK_FUZZ_CHECK(carried && *carried == written, std::string(kind) + ": the envelope changed " + written);
}

void Response(std::string_view text) {
    JieXiReponse(text);
    const std::optional<std::string> data = ReadCheckedResponse(text, kKey);
    if (!data) return;
    // The game reads the data as the base message first, then as what it answers.
    MessageRoundTrip<WebDataBase>(*data, "base message");
    MessageRoundTrip<RankingDataResponse>(*data, "ranking");
    MessageRoundTrip<NeedUpdateVersionResponse>(*data, "update");
    MessageRoundTrip<CheckSupportCodeResponse>(*data, "support code");
}

void ServerTime(std::string_view text) {
    const std::optional<std::int64_t> seconds = ReadServerTimeResponse(text);
    if (!seconds) return;
    const std::optional<std::int64_t> again = ReadServerTimeResponse(WriteServerTimeResponse(*seconds));
    FK_FUZZ_CHECK(again == seconds, "server time " + std::to_string(*seconds) + " does not read back");
}

void DateTimeText(std::string_view text) {
    const std::optional<WebDateTime> value = ParseWebDateTime(text);
    if (!value) return;
    const std::string written = FormatWebDateTime(*value);
    FK_FUZZ_CHECK(ParseWebDateTime(written) == value, "date-time " + written + " does not read back");
    const std::int64_t seconds = ServerCommonDefine::GetTimeStamp(*value);
    ServerCommonDefine::GetTime(seconds);
}

void Form(std::string_view text) {
    const std::optional<FormFields> form = ServerCommonDefine::PostInput(text);
    if (!form) return;
    ServerCommonDefine::CheckMd5Code(*form, kKey);
    // Names are read as they stand (only values are URL-decoded), so only names the writer leaves
    // unescaped - the game's own are plain letters - come back the same.
    for (const auto& [name, value] : *form) {
        if (UrlEncode(name) != name) return;
    }
    const std::string encoded = EncodeForm(*form);
    const std::optional<FormFields> again = ServerCommonDefine::PostInput(encoded);
    FK_FUZZ_CHECK(again && *again == *form, "the form does not read back from " + encoded);
}

void Url(std::string_view text) {
    const std::optional<std::string> decoded = UrlDecode(text);
    if (!decoded) return;
    FK_FUZZ_CHECK(UrlDecode(UrlEncode(*decoded)) == decoded, "URL text does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text = fkfuzz::AsText(data + 1, size - 1);
    switch (data[0] % 8) {
        case 0: Response(text); break;
        case 1: ServerTime(text); break;
        case 2: DateTimeText(text); break;
        case 3: Form(text); break;
        case 4: Url(text); break;
        case 5: MessageRoundTrip<UploadPlayerDataRequest>(text, "upload"); break;
        case 6: MessageRoundTrip<ChangeNicknameRequest>(text, "nickname"); break;
        default: {
            // Data that was signed properly: what the reader does with the contents alone.
            const std::string signedText = WriteResponse(text, kKey);
            const std::optional<std::string> read = ReadCheckedResponse(signedText, kKey);
            if (text.find_first_of("&=") == std::string_view::npos && text.find("<!DOCTYPE html>") == std::string_view::npos &&
                text.find_first_of("\r\n") == std::string_view::npos && !text.empty()) {
                FK_FUZZ_CHECK(read && *read == text, "signed data does not read back");
            }
            if (read) Response(signedText);
            break;
        }
    }
    return 0;
}
