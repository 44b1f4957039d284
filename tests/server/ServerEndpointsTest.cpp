/*
 * Starts a real server for each endpoint test and talks to it over HTTP, then checks the settings
 * loader directly on files and strings. RunningServer is given settings and, where state must
 * outlive a server, a TempFolder that a second RunningServer opens after the first is destroyed.
 * The endpoint tests compare exact bodies and statuses, because the game parses these answers
 * itself. The settings tests cover the first start, edits made by hand, and the text of the errors
 * for rejected values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ServerTestSupport.h"

namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ServerEndpoints, ServerTimeIsTheGamesLocalTimeAndThePublicServiceUtc) {
    RunningServer s;
    s.unixNow = 1700000000;  // 2023-11-14 22:13:20 UTC

    const auto own = s.client().Get("/GetServerTime.aspx");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200);
    // The server adds the 8 hours itself: 1700000000 + 28800 = 1700028800, which turns 22:13:20
    // UTC into 06:13:20 on the next day.
    EXPECT_EQ(own->body, "t=1700028800");
    // The game reads this answer with no hour shift ...
    const auto t = ReadServerTimeResponse(own->body);
    ASSERT_TRUE(t);
    EXPECT_EQ(FormatWebDateTime(ServerCommonDefine::GetTime(*t)), "2023-11-15T06:13:20");

    const auto pub = s.client().Get("/timeservice/now.xml");
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->status, 200);
    EXPECT_EQ(pub->body, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><t>1700000000</t></root>\n");
    // ... and adds 8 hours to the public service's: both give the same local time.
    EXPECT_EQ(FormatWebDateTime(ServerCommonDefine::GetTime(1700000000 + 8 * 3600)), "2023-11-15T06:13:20");
}

TEST(ServerEndpoints, ServerConfigDefaultIsWrittenOnceAndServedAsStored) {
    TempFolder data;
    {
        // The inner scope destroys this server before the file is replaced, so the second server
        // has to read the stored file afresh.
        RunningServer s(TestSettings(), data.path());
        const auto config = s.client().Get("/ServerConfig.txt");
        ASSERT_TRUE(config);
        EXPECT_EQ(config->status, 200);
        EXPECT_EQ(config->body, DefaultServerConfigText());
        const auto json = nlohmann::json::parse(config->body);
        EXPECT_EQ(json["antiAddictionChannelVersionDatas"]["TapTap"]["setData"], 0);
        EXPECT_EQ(json["antiAddictionChannelVersionDatas"]["TapTap"]["version"], 0);
        EXPECT_EQ(json["weChatChannelVersionDatas"]["Steam"]["setData"], 1);
        EXPECT_EQ(json["weChatChannelVersionDatas"].size(), 9u);
    }
    const std::string custom = R"({"weChatChannelVersionDatas":{},"antiAddictionChannelVersionDatas":{"QQ":{"version":5,"setData":1}}})";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the next server starts and reads the file.
    std::ofstream(data.path() / "ServerConfig.txt", std::ios::binary | std::ios::trunc) << custom;
    RunningServer again(TestSettings(), data.path());
    // The comparison is on raw bytes. The custom text puts weChatChannelVersionDatas first, while
    // nlohmann::json sorts object keys, so parsing and dumping the file would swap the two members
    // and fail here.
    EXPECT_EQ(again.client().Get("/ServerConfig.txt")->body, custom);
}

TEST(ServerEndpoints, ProbePagesAnswer) {
    RunningServer s;
    for (const char* path : {"/probe/cn.html", "/probe/intl.html", "/probe/"}) {
        const auto result = s.client().Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path;
        EXPECT_EQ(result->body, "ok");
    }
}

TEST(ServerEndpoints, HeadAnswersLikeGetWithoutTheBody) {
    RunningServer s;
    const auto head = s.client().Head("/probe/a");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    // A HEAD answer still announces the length GET would send, here the 2 bytes of "ok", although
    // no body follows.
    EXPECT_EQ(head->get_header_value("Content-Length"), "2");
    EXPECT_EQ(s.client().Head("/nothing")->status, 404);
    EXPECT_EQ(s.client().Get("/probe/a")->body, "ok");  // the connection goes on in order
}

TEST(ServerEndpoints, EndpointsFollowTheBasePath) {
    ServerSettings settings = TestSettings();
    // The base path is given with a trailing slash, yet the requests below carry a single slash
    // before the page name, so joining the two must not double it.
    settings.basePath = "/frost.knight/";
    RunningServer s(settings);
    EXPECT_EQ(s.client().Get("/frost.knight/GetServerTime.aspx")->status, 200);
    EXPECT_EQ(s.client().Get("/GetServerTime.aspx")->status, 404);
    // The dot in the base path has to match literally. Used unescaped in a regular expression it
    // would match any character, and "/frostXknight/" would be served too.
    EXPECT_EQ(s.client().Get("/frostXknight/GetServerTime.aspx")->status, 404);
    GetRankingDataRequest request;
    request.userId = "AB";
    const auto result = s.Post(BuildRequestForm(enRequestType::GetRankingData, request.ToJson(), kTestKey),
                               "/frost.knight/WebServer.aspx");
    ASSERT_TRUE(result);
    EXPECT_TRUE(ReadCheckedResponse(result->body, kTestKey));
}

TEST(ServerEndpoints, PlayersSurviveARestartInTheSameOrder) {
    TempFolder data;
    {
        RunningServer s(TestSettings(), data.path());
        ASSERT_TRUE(s.Upload("A1", "一", 100, 1, 1));
        ASSERT_TRUE(s.Upload("B2", "二", 100, 1, 1));
    }
    RunningServer s(TestSettings(), data.path());
    // C3 ties with the two stored players on each number, so only arrival order separates them. It
    // must come third, which means the order survives the restart and continues after it rather
    // than starting again.
    ASSERT_TRUE(s.Upload("C3", "三", 100, 1, 1));
    const auto ranking = s.Ranking("C3");
    ASSERT_TRUE(ranking);
    ASSERT_EQ(ranking->rankingDataItems.size(), 3u);
    EXPECT_EQ(ranking->rankingDataItems[0].nickname, "一");
    EXPECT_EQ(ranking->rankingDataItems[1].nickname, "二");
    EXPECT_EQ(ranking->selfRank, 3);
}

TEST(ServerEndpoints, MissingBannedWordTableFallsBackToAmpersandAndEquals) {
    ServerSettings settings = TestSettings();
    settings.bannedWordsFile = "/nonexistent/PingBiCiKu";
    RunningServer s(settings);
    EXPECT_NE(s.server().CheckNickname("a&b"), "");
    EXPECT_NE(s.server().CheckNickname("a=b"), "");
    // Without a table just "&" and "=" are refused. The space checked below is also accepted,
    // because it joins the list only when a table text has been read.
    EXPECT_EQ(s.server().CheckNickname("坏人"), "");
    EXPECT_EQ(s.server().CheckNickname("a b"), "");
    bool logged = false;
    for (const auto& line : s.log.Lines()) logged |= line.find("cannot read /nonexistent/PingBiCiKu") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(ServerSettingsFile, FirstStartWritesDefaultsReadableByTheOwnerOnly) {
    TempFolder data;
    // The directory does not exist yet, so the loader has to create it as well as the file.
    const auto dir = data.path() / "new";
    const ServerSettings first = LoadOrCreateServerSettings(dir);
    const auto file = dir / "server-settings.json";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(first.messageKey, ServerSettings::Defaults().messageKey);
    EXPECT_TRUE(ServerCommonDefine::IsValidMd5Key(first.messageKey));
    EXPECT_NE(ReadFile(file).find(first.messageKey), std::string::npos);

    // Edits are kept; a widened mode is narrowed again.
    std::ofstream(file, std::ios::trunc) << R"({"messageKey":")" << kTestKey << R"(","rateLimitBurst":5})";
    // Truncating an existing file keeps its mode, so the wider mode has to be set explicitly for
    // the loader to have something to narrow.
    chmod(file.c_str(), 0644);
    const ServerSettings second = LoadOrCreateServerSettings(dir);
    EXPECT_EQ(second.messageKey, kTestKey);
    EXPECT_EQ(second.rateLimitBurst, 5);
    // The edited file has no "threads" member, so the value comes from the defaults: a partial
    // file is valid.
    EXPECT_EQ(second.threads, ServerSettings::Defaults().threads);
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ServerSettingsFile, BadValuesNameTheMemberButNeverShowTheKey) {
    const std::string secret = "ABCDEF0123456789ABCDEF012345678";  // 31 digits: invalid
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"[1]", "not a JSON object"},
        {"{\"messageKey\":\"" + secret + "\"}", "\"messageKey\" must be"},
        {R"({"threads":0})", "\"threads\" is out of range"},
        {R"({"threads":"many"})", "\"threads\" must be a number"},
        {R"({"basePath":"game"})", "\"basePath\""},
        {R"({"acceptedVersions":[]})", "\"acceptedVersions\""},
        {R"({"rateLimitBurst":0})", "\"rateLimitBurst\" is out of range"},
    };
    for (const auto& c : cases) {
        try {
            ParseServerSettings(c.text, "settings.json");
            // Reached only when parsing did not throw, so a bad value that is silently accepted
            // fails the test.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("settings.json: "), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            // Only the "messageKey" case contains the secret. Its message has to name the member
            // without quoting the rejected value, since such messages tend to end up in logs.
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
    }
}

}  // namespace
