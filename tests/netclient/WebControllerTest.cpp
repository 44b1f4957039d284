// The server link's readers and the local-play addresses.
#include <gtest/gtest.h>

#include "net/WebController.h"
#include "platform/Settings.h"
#include "shell/StartUp.h"

namespace {

TEST(TimeServiceXmlTest, ReadsRootT) {
    // The value comes from the first t of the first root, at whatever depth that root lies, and
    // spaces around the number are allowed. In the case with three t elements the answer is 1, not
    // 2 or 3. Anything but a whole number gives nullopt, so "1.5" is refused rather than cut to 1.
    const struct {
        const char* name;
        const char* xml;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"plain", "<root><t>1700000000</t></root>", 1700000000},
        {"declaration and spaces", "<?xml version=\"1.0\"?>\n<root>\n  <t> 42 </t>\n</root>\n", 42},
        {"root further down", "<doc><root><t>7</t></root></doc>", 7},
        {"first t of the first root", "<a><root><t>1</t><t>2</t></root><root><t>3</t></root></a>", 1},
        {"no t", "<root><time>1</time></root>", std::nullopt},
        {"t not a number", "<root><t>soon</t></root>", std::nullopt},
        {"t with a fraction", "<root><t>1.5</t></root>", std::nullopt},
        {"empty t", "<root><t/></root>", std::nullopt},
        {"no root", "<t>1</t>", std::nullopt},
        {"not XML", "t=1700000000", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WebController::ReadTimeServiceXml(c.xml), c.seconds) << c.name;
}

TEST(ServerConfigTest, ReadsTheRecordOrNothing) {
    const auto config = WebController::ReadServerConfig(
        R"({"weChatChannelVersionDatas":{"TapTap":{"version":12,"setData":1},"Future":{"version":1,"setData":1}},
            "antiAddictionChannelVersionDatas":{"QQ":{"version":5,"setData":0}}})");
    ASSERT_TRUE(config.has_value());
    ASSERT_TRUE(config->weChatChannelVersionDatas.has_value());
    EXPECT_EQ(config->weChatChannelVersionDatas->size(), 1u);  // the unknown channel is skipped
    // TapTap's entry names version 12 with setData 1, which turns the feature on for that version.
    EXPECT_TRUE(config->IsShowWeChat(enChannelId::TapTap, 12));
    // The check is off only where an entry says so. QQ version 5 has setData 0 and is let off;
    // version 4 does not match that entry, and TapTap has no entry in this group, so both are
    // still checked.
    EXPECT_FALSE(config->IsAntiAddiction(enChannelId::QQ, 5));
    EXPECT_TRUE(config->IsAntiAddiction(enChannelId::QQ, 4));
    EXPECT_TRUE(config->IsAntiAddiction(enChannelId::TapTap, 5));

    // A group that is absent stays nullopt, while an empty object gives a group that is present
    // but has no entries. Callers can tell the two apart.
    const auto half = WebController::ReadServerConfig(R"({"antiAddictionChannelVersionDatas":{}})");
    ASSERT_TRUE(half.has_value());
    EXPECT_FALSE(half->weChatChannelVersionDatas.has_value());
    EXPECT_TRUE(half->antiAddictionChannelVersionDatas.has_value());

    // One bad entry refuses the whole record instead of being skipped as an unknown channel is. Of
    // the large numbers, 99999999999 does not fit 32 bits, 18446744073709551615 would become -1 if
    // wrapped to 64 bits signed, and 9223372036854775808 is one more than that type can hold.
    for (const char* bad : {"", "[]", "{", R"({"weChatChannelVersionDatas":[]})",
                            R"({"weChatChannelVersionDatas":{"QQ":{"version":"5"}}})",
                            R"({"weChatChannelVersionDatas":{"QQ":{"version":1.5}}})",
                            R"({"weChatChannelVersionDatas":{"QQ":{"version":99999999999}}})",
                            // Beyond 64 bits signed: must not wrap round to a small (negative) number.
                            R"({"antiAddictionChannelVersionDatas":{"QQ":{"version":18446744073709551615,"setData":0}}})",
                            R"({"antiAddictionChannelVersionDatas":{"QQ":{"version":0,"setData":9223372036854775808}}})"}) {
        EXPECT_FALSE(WebController::ReadServerConfig(bad).has_value()) << bad;
    }
}

// Without an HTTP client every probe fails at once; with no frame hook and a clock that stands still
// the wait must still end with code 1 per probe instead of probing again and again on one stack.
TEST(NetworkWaitTest, WithoutAnHttpClientEachProbeReportsNoNetworkOnce) {
    // The link keeps its state in statics, so whatever an earlier test left behind is cleared
    // first.
    WebController::Reset();
    WebController::probeUrls = {"http://127.0.0.1:9/china", "http://127.0.0.1:9/world"};
    // Failed probes are normally repeated until a second of engine time has passed. With the clock
    // fixed at 0 that moment never comes, so the wait has to end for another reason.
    WebController::Hooks().engineTime = [] { return 0.0; };
    std::vector<int> codes;
    WebController::WaitNetworkEnab([&](int code) { codes.push_back(code); });
    // Read straight after the call with no frame run in between, so both reports must have arrived
    // inside WaitNetworkEnab: one code 1 for each of the two addresses.
    EXPECT_EQ(codes, (std::vector<int>{1, 1}));
    EXPECT_FALSE(WebController::isNetworkEnable);
    // No handler may stay queued, since the one passed in refers to the local codes.
    EXPECT_TRUE(WebController::waitNetworkEnableList.empty());
    WebController::Reset();
}

TEST(LocalServerTest, LoopbackAddresses) {
    // The whole 127.x.x.x range counts, not just 127.0.0.1. Host names are compared without regard
    // to case, and an IPv6 host stands in brackets.
    for (const char* yes : {"http://127.0.0.1:18080/", "http://localhost/", "https://LOCALHOST:9/x", "http://127.1.2.3/",
                            "http://[::1]:8080/"}) {
        EXPECT_TRUE(IsLoopbackAddress(yes)) << yes;
    }
    for (const char* no : {"http://127.0.0.1.example.com/", "http://example.com/", "ftp://127.0.0.1/",
                           "http://10.0.0.1/", "http://localhost.evil/", "127.0.0.1"}) {
        EXPECT_FALSE(IsLoopbackAddress(no)) << no;
    }
}

TEST(LocalServerTest, ALocalServerStandsInForTheTimeServiceAndProbesLeftAtTheirDefaults) {
    platform::Settings settings;
    settings.Set(platform::Settings::kServerBaseUrl, "http://127.0.0.1:23456/");
    settings.Set(platform::Settings::kProbeUrlWorld, "http://127.0.0.1:9/mine");  // chosen by the player
    // True means that at least one address was moved. The time service and the China probe were
    // still at their defaults and now point below the local base address; the world probe had been
    // set and keeps its value.
    EXPECT_TRUE(PointAtLocalServer(settings));
    EXPECT_EQ(settings.TimeServiceUrl(), "http://127.0.0.1:23456/timeservice/now.xml");
    EXPECT_EQ(settings.GetString(platform::Settings::kProbeUrlChina), "http://127.0.0.1:23456/probe/china");
    EXPECT_EQ(settings.GetString(platform::Settings::kProbeUrlWorld), "http://127.0.0.1:9/mine");
    EXPECT_FALSE(PointAtLocalServer(settings));  // nothing left to move

    // With a server that is not on loopback nothing is redirected, and the time service keeps the
    // default that a fresh Settings gives.
    platform::Settings remote;
    remote.Set(platform::Settings::kServerBaseUrl, "https://frostknight.example.com/");
    EXPECT_FALSE(PointAtLocalServer(remote));
    EXPECT_EQ(remote.TimeServiceUrl(), platform::Settings().TimeServiceUrl());
}

}  // namespace
