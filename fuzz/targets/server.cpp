// The server's handling of a request body (GameServer::HandleWebServer) over its real SQLite store.
//
// Input: the first byte picks how the rest becomes a request body:
//   0  the body as it is (unsigned: the envelope check refuses almost all of it);
//   1  "requestType", "version" and "data" values separated by NUL bytes, signed with the server's key;
//   2  a request the game could send: the request type from the second byte, the current protocol
//      version, and the rest as its data, signed;
//   3  any field names and values (name NUL value NUL ...), signed.
// Holds: every answer is 200 or 400; every 200 carries a response the game's reader accepts (its
// envelope and digest check out and the message reader for what was asked takes the data); no answer
// holds the message key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "net/Envelope.h"
#include "net/Messages.h"
#include "server/GameServer.h"

namespace {

constexpr const char* kKey = "5A1C0E9B7D3F2A4C6E8B0D1F3A5C7E9B";

struct Harness {
    fkfuzz::ProcessTempDir dir{"fk-fuzz-server-", fkfuzz::FastTempBase()};
    std::unique_ptr<GameServer> server;
    Harness() {
        GameServerOptions options;
        options.settings = ServerSettings::Defaults();
        options.settings.messageKey = kKey;
        options.dataDir = dir.Path();
        options.unixSecondsNow = [] { return std::int64_t{1767225600}; };
        options.log = [](const std::string&) {};
        server = std::make_unique<GameServer>(std::move(options));
    }
};

std::vector<std::string> SplitAtNul(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\0', start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string Signed(FormFields form) {
    AddFormFieldsMd5code(form, kKey);
    return EncodeForm(form);
}

// What the game does with a 200 answer to a request of this type.
void CheckAcceptedByTheGame(const std::string& body, const std::optional<FormFields>& form) {
    const std::optional<std::string> data = ReadCheckedResponse(body, kKey);
    FK_FUZZ_CHECK(data.has_value(), "a 200 answer the game's response reader refuses: " + body.substr(0, 400));
    const std::optional<WebDataBase> base = WebDataBase::FromJson(*data);
    FK_FUZZ_CHECK(base.has_value(), "a 200 answer whose data is no message: " + data->substr(0, 400));
    if (base->requestOrResponseType == static_cast<int>(enResponseType::NeedUpdateVersion)) {
        FK_FUZZ_CHECK(NeedUpdateVersionResponse::FromJson(*data).has_value(), "an update answer the game refuses");
        return;
    }
    const std::string* type = form ? form->Find(ServerCommonDefine::RequestTypeString) : nullptr;
    if (type && (*type == "1" || *type == "2")) {
        FK_FUZZ_CHECK(RankingDataResponse::FromJson(*data).has_value(),
                      "a ranking answer the game refuses: " + data->substr(0, 400));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    if (size < 1) return 0;
    const std::string_view rest = fkfuzz::AsText(data + 1, size - 1);
    std::string body;
    switch (data[0] % 4) {
        case 0: body = std::string(rest); break;
        case 1: {
            const auto parts = SplitAtNul(rest);
            FormFields form;
            form.Add(std::string(ServerCommonDefine::RequestTypeString), parts[0]);
            if (parts.size() > 1) form.Add(std::string(ServerCommonDefine::VersionString), parts[1]);
            if (parts.size() > 2) form.Add(std::string(ServerCommonDefine::DataString), parts[2]);
            body = Signed(std::move(form));
            break;
        }
        case 2: {
            if (rest.empty()) return 0;
            const auto type = static_cast<enRequestType>(static_cast<unsigned char>(rest[0]) % 3);
            body = EncodeForm(BuildRequestForm(type, std::string(rest.substr(1)), kKey));
            break;
        }
        default: {
            const auto parts = SplitAtNul(rest);
            FormFields form;
            for (std::size_t i = 0; i + 1 < parts.size(); i += 2) form.Add(parts[i], parts[i + 1]);
            body = Signed(std::move(form));
            break;
        }
    }
    const GameServer::Answer answer = harness.server->HandleWebServer(body);
    FK_FUZZ_CHECK(answer.status == 200 || answer.status == 400, "answer status " + std::to_string(answer.status));
    FK_FUZZ_CHECK(answer.body.find(kKey) == std::string::npos, "an answer holds the message key");
    if (answer.status == 200) CheckAcceptedByTheGame(answer.body, ServerCommonDefine::PostInput(body));
    return 0;
}
