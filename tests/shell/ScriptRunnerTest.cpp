// The script runner: what it refuses before running, and how a failed line is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/ScriptRunner.h"
#include "engine/App.h"
#include "engine/Layout.h"
#include "engine/Time.h"
#include "engine/widgets/Button.h"
#include "support/HeadlessApp.h"

namespace {

TEST(ScriptRunner, AnUnknownCommandIsRefusedWithItsLineBeforeAnythingRuns) {
    ScriptRunner runner;
    std::string why;
    EXPECT_FALSE(runner.Load("# a comment\n\nwait 3\ntpa Canvas/Button\n", "s.txt", &why));
    EXPECT_EQ(why, "s.txt:4: unknown command \"tpa\"");
    EXPECT_TRUE(runner.Lines().empty());
}

TEST(ScriptRunner, LinesRunInOrderThroughTheInputAndAFailedCheckNamesItsLine) {
    engine::App app(fktest::HeadlessConfig());
    ASSERT_TRUE(app.Ok());
    engine::Node* panel = engine::LayoutLoader::InstantiateText(R"({
      "name": "Panel", "anchor": "stretch",
      "children": [
        {"name": "Button", "size": [300, 100], "components": [{"type": "Image"}, {"type": "Button"}]},
        {"name": "Label", "size": [300, 100], "pos": [0, 300], "components": [{"type": "Text", "text": "开始"}]}
      ]})", &app.Root(), "test");
    int taps = 0;
    panel->Find("Button")->GetComponent<engine::Button>()->onClick.AddListener([&] {
        ++taps;
        panel->Find("Label")->SetActive(false);
    });
    const struct {
        const char* script;
        bool ok;
        const char* message;
        int taps;
    } cases[] = {
        {"expect text Panel/Label = 开始\ntap Panel/Button\nexpect hidden Panel/Label\nwait 2\nwait 0.5s\n", true, "", 1},
        {"tap Panel/Button\nexpect shown Panel/Label\n", false, "t:2: expected shown Panel/Label (got hidden)", 1},
        {"expect text Panel/Label = 结束\n", false, "t:1: expected text Panel/Label = 结束 (got \"开始\")", 0},
        {"wait-until hidden Panel/Label 5\n", false, "t:1: waited 5 frames for hidden Panel/Label 5 (got shown)", 0},
        {"tap Panel/Nothing\n", false, "t:1: nothing shown to tap at Panel/Nothing", 0},
        {"wait lots\n", false, "t:1: wait needs frames (\"wait 30\") or seconds (\"wait 2.5s\")", 0},
        {"wait-real 5\n", false, "t:1: wait-real needs seconds of real time, at most 120 (\"wait-real 16s\")", 0},
        {"wait-real 121s\n", false, "t:1: wait-real needs seconds of real time, at most 120 (\"wait-real 16s\")", 0},
    };
    for (const auto& c : cases) {
        taps = 0;
        panel->Find("Label")->SetActive(true);
        ScriptRunner runner;
        std::string why;
        ASSERT_TRUE(runner.Load(c.script, "t", &why)) << why;
        const ScriptResult result = runner.Run(app);
        EXPECT_EQ(result.ok, c.ok) << c.script;
        EXPECT_EQ(result.message, c.message) << c.script;
        EXPECT_EQ(taps, c.taps) << c.script;
    }
}

// What runs on the device's clock (the sponsor video) needs real seconds: headless, where a frame is a
// fixed step that takes next to no time, wait-real still lasts its seconds, at about 60 frames a second
// instead of spinning through thousands.
TEST(ScriptRunner, WaitRealLastsItsRealSecondsAtTheFramePaceHeadless) {
    engine::App app(fktest::HeadlessConfig());
    ASSERT_TRUE(app.Ok());
    ScriptRunner runner;
    std::string why;
    ASSERT_TRUE(runner.Load("wait-real 0.2s\n", "t", &why)) << why;
    const double frameTimeBefore = engine::Time::unscaledTime();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.Run(app).ok);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    // At most about 0.2 s of 60-a-second frames (a slow machine runs fewer).
    EXPECT_LE(engine::Time::unscaledTime() - frameTimeBefore, 14.0 / 60.0 + 1e-6);
}

}  // namespace
