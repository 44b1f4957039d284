/*
 * Drives GameManager through hooks that write each call into a list, so a test can compare the
 * exact order of start-up steps. The fixture builds a node tree with a sized canvas first and the
 * manager second, because the manager fits the canvas and reads the settings while it is being
 * created. The first Frame starts the sequence, which then halts until the test calls the captured
 * network handler with 0 for success, 1 for no network or 2 for no server time. Before that first
 * Frame the handler is empty and must not be called. The remaining tests cover the screen fit, the
 * panel registry and the lifetime of GameManager::insta.
 */
#include "shell/GameManager.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Node.h"

namespace {

TEST(ScreenFitTest, MatchesTheSideThatKeepsTheReferenceVisible) {
  // A screen wider than the reference keeps the height of 1080 and lets the width grow; otherwise
  // the width stays 1920 and the height becomes h / w * 1920. For 1024x768 that is 0.75 * 1920 =
  // 1440. The 1280x720 row pins the tie: an equal ratio takes the width branch.
  const struct {
    const char* name;
    float w, h;
    float match, realWidth, realHeight;
  } cases[] = {
      {"wider than 16:9 matches the height", 2400, 1080, 1, 2400.0f / 1080.0f * 1080.0f, 1080},
      {"phone 19.5:9", 2340, 1080, 1, 2340.0f / 1080.0f * 1080.0f, 1080},
      {"narrower 4:3 matches the width", 1024, 768, 0, 1920, 768.0f / 1024.0f * 1920.0f},
      {"portrait matches the width", 1080, 1920, 0, 1920, 1920.0f / 1080.0f * 1920.0f},
      {"exactly 16:9 matches the width", 1280, 720, 0, 1920, 1080},
      {"reference size", 1920, 1080, 0, 1920, 1080},
  };
  for (const auto& c : cases) {
    const ScreenFit fit = FitScreenToCanvas(1920, 1080, c.w, c.h);
    EXPECT_EQ(fit.matchWidthOrHeight, c.match) << c.name;
    EXPECT_FLOAT_EQ(fit.realWidth, c.realWidth) << c.name;
    EXPECT_FLOAT_EQ(fit.realHeight, c.realHeight) << c.name;
  }
  // A window with no size yet keeps the reference canvas.
  const ScreenFit none = FitScreenToCanvas(1920, 1080, 0, 0);
  // With both sides 0 the aspect ratio would be 0 / 0, so the fit has to return the reference size
  // itself, which is why the comparison is exact.
  EXPECT_EQ(none.realWidth, 1920);
  EXPECT_EQ(none.realHeight, 1080);
}

// A scene root with a canvas and the game manager's node, as main builds it.
class GameManagerTest : public ::testing::Test {
protected:
  // The canvas gets its size before the manager exists, since tests read the fitted scaler
  // straight after this call, without a frame. The returned manager belongs to the tree under
  // `root` and dies with it.
  GameManager& Create(StartUpHooks hooks, engine::Vec2 screen = {1920, 1080}) {
    canvas = root->AddComponent<engine::Canvas>();
    canvas->SetScreenSize(screen);
    return *root->CreateChild("GameManager")->AddComponent<GameManager>(std::move(hooks));
  }
  // The sequence advances through hook callbacks and not through elapsed time, so an empty frame
  // time is enough.
  void Frame(GameManager& manager) { manager.Update(engine::FrameTime{}); }

  std::unique_ptr<engine::Node> root = engine::Node::Create("Canvas");
  // Points into the tree that `root` owns, so it is valid only until `root` is reset or replaced;
  // Create sets it anew.
  engine::Canvas* canvas = nullptr;
  std::vector<std::string> calls;
};

// Hooks that record every call; the network answers with the codes queued in `results`.
StartUpHooks RecordingHooks(std::vector<std::string>& calls, std::function<void(int)>* handler,
                            bool antiAddictionRuns = true) {
  // The lambdas hold `calls` by reference and `handler` as a pointer, so both must outlive every
  // use of the hooks.
  StartUpHooks hooks;
  hooks.readPlayerSetData = [&calls] { calls.push_back("readPlayerSetData"); };
  hooks.loadGameDatas = [&calls] {
    calls.push_back("loadGameDatas");
    return true;
  };
  hooks.showPrivacyPolicy = [&calls](std::function<void()> next) {
    calls.push_back("showPrivacyPolicy");
    next();  // consent given before
  };
  // Keeps the handler instead of answering, which leaves the manager in Probing until the test
  // plays the network. A second wait overwrites the first handler.
  hooks.waitNetworkEnable = [&calls, handler](std::function<void(int)> h) {
    calls.push_back("waitNetworkEnable");
    *handler = std::move(h);
  };
  hooks.startGetServerTime = [&calls] { calls.push_back("startGetServerTime"); };
  hooks.showWaitPanel = [&calls](bool show) { calls.push_back(show ? "wait+" : "wait-"); };
  hooks.showOneButtonQuestion = [&calls](const std::string& text, const std::string& button,
                                         std::function<void()> onButton) {
    calls.push_back("question:" + text + "|" + button);
    // Logged before the callback runs, so whatever follows this entry was caused by the press.
    calls.push_back("(press)");
    onButton();
  };
  // Captured by value because the parameter is gone once this function returns.
  hooks.isAntiAddiction = [antiAddictionRuns] { return antiAddictionRuns; };
  // The sequence calls this hook even when the check does not run, then with `skip` true, and
  // still needs `success` to go on.
  hooks.doAntiAddiction = [&calls](std::function<void()> success, bool skip) {
    calls.push_back(skip ? "antiAddiction(skip)" : "antiAddiction");
    success();
  };
  hooks.readPlayerDatas = [&calls](int slot) {
    calls.push_back("readPlayerDatas(" + std::to_string(slot) + ")");
    return true;
  };
  hooks.showMainHub = [&calls] { calls.push_back("showMainHub"); };
  hooks.startGuide = [&calls] { calls.push_back("startGuide"); };
  return hooks;
}

TEST_F(GameManagerTest, CreationRegistersFitsAndReadsSettingsThenFirstFrameStartsTheSequence) {
  std::function<void(int)> network;
  try {
    // An empty name selects the environment's locale and throws when that locale is not installed.
    // The test then goes on with the current one.
    std::locale::global(std::locale(""));  // whatever the machine has; creation resets it
  } catch (const std::runtime_error&) {
  }
  GameManager& manager = Create(RecordingHooks(calls, &network), {2400, 1080});
  EXPECT_EQ(GameManager::insta, &manager);
  EXPECT_EQ(std::locale().name(), "C");
  EXPECT_EQ(canvas->scaler.matchWidthOrHeight, 1.0f);
  EXPECT_FLOAT_EQ(manager.realWidth, 2400.0f);
  EXPECT_FLOAT_EQ(manager.realHeight, 1080.0f);
  EXPECT_EQ(calls, std::vector<std::string>{"readPlayerSetData"});
  EXPECT_EQ(manager.Stage(), StartUpStage::Fitting);

  Frame(manager);
  EXPECT_EQ(manager.Stage(), StartUpStage::Probing);
  network(0);
  EXPECT_EQ(manager.Stage(), StartUpStage::Running);
  // One call comes from creation, four from the first frame up to "wait+", and five from the
  // answer 0. The wait panel closes before the anti-addiction check opens.
  EXPECT_EQ(calls, (std::vector<std::string>{"readPlayerSetData", "loadGameDatas", "showPrivacyPolicy",
                                             "waitNetworkEnable", "wait+", "wait-", "antiAddiction",
                                             "readPlayerDatas(2)", "showMainHub", "startGuide"}));
  Frame(manager);  // later frames start nothing again
  EXPECT_EQ(calls.size(), 10u);
}

TEST_F(GameManagerTest, NoNetworkRetriesTheWholeWaitAndNoTimeRetriesOnlyTheTime) {
  std::function<void(int)> network;
  GameManager& manager = Create(RecordingHooks(calls, &network, /*antiAddictionRuns=*/false));
  Frame(manager);
  calls.clear();
  network(1);  // pressing "重  试" probes again with the wait panel
  EXPECT_EQ(calls, (std::vector<std::string>{"wait-", "question:初始化数据失败，请确保网络通畅且为最新正版。|重  试",
                                             "(press)", "waitNetworkEnable", "wait+"}));
  calls.clear();
  // Only the time is fetched again, so no new handler is handed over: the one from the last
  // waitNetworkEnable also receives the answer 0 below.
  network(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"wait-", "question:初始化数据失败，请确保网络通畅且为最新正版。|重  试",
                                             "(press)", "wait+", "startGetServerTime"}));
  EXPECT_EQ(manager.Stage(), StartUpStage::FetchingTime);
  calls.clear();
  network(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"wait-", "antiAddiction(skip)", "readPlayerDatas(2)",
                                             "showMainHub", "startGuide"}));
  network(1);  // a late probe failure after start-up changes nothing
  EXPECT_EQ(manager.Stage(), StartUpStage::Running);
}

// A retry question can still be up when start-up has gone on without it (two waits were running, and
// the other one got through). Its button must then change nothing: no second wait, time fetch,
// anti-addiction check or player-state read, and no wait panel over the hub.
TEST_F(GameManagerTest, ARetryQuestionLeftOverAfterStartUpWentOnChangesNothing) {
  for (const int failure : {1, 2}) {
    SCOPED_TRACE("retry question of result " + std::to_string(failure));
    // Replacing the root destroys the previous round's manager, so the second failure code starts
    // from a fresh one.
    root = engine::Node::Create("Canvas");
    calls.clear();
    std::function<void(int)> network;
    std::function<void()> leftOver;
    StartUpHooks hooks = RecordingHooks(calls, &network);
    // Overrides the recording hook, which would press at once, so that the button can be pressed
    // after start-up has finished.
    hooks.showOneButtonQuestion = [this, &leftOver](const std::string&, const std::string& button,
                                                    std::function<void()> onButton) {
      calls.push_back("question:" + button);
      leftOver = std::move(onButton);  // not pressed yet
    };
    GameManager& manager = Create(std::move(hooks));
    Frame(manager);
    network(failure);
    // The same handler takes a second answer, standing in for the other wait.
    network(0);  // the other wait got through: the game is running
    ASSERT_EQ(manager.Stage(), StartUpStage::Running);
    ASSERT_TRUE(leftOver);
    calls.clear();
    leftOver();
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_EQ(manager.Stage(), StartUpStage::Running);
    network(0);  // and nothing it might have started can run the start a second time
    EXPECT_EQ(calls, std::vector<std::string>{});
  }
}

TEST_F(GameManagerTest, UnreadableSaveStopsBeforeTheHub) {
  std::function<void(int)> network;
  StartUpHooks hooks = RecordingHooks(calls, &network);
  hooks.readPlayerDatas = [this](int) {
    calls.push_back("readPlayerDatas failed");
    return false;
  };
  GameManager& manager = Create(std::move(hooks));
  Frame(manager);
  network(0);
  // Being last in the list proves that neither showMainHub nor startGuide followed the failed
  // read.
  EXPECT_EQ(calls.back(), "readPlayerDatas failed");
  EXPECT_NE(manager.Stage(), StartUpStage::Running);
}

// Every hook is empty here. A missing step counts as passed, so a single frame reaches Running
// with no network answer.
TEST_F(GameManagerTest, WithoutHooksTheSequenceRunsThrough) {
  GameManager& manager = Create({});
  Frame(manager);
  EXPECT_EQ(manager.Stage(), StartUpStage::Running);
}

TEST_F(GameManagerTest, RefitsWhenTheScreenChanges) {
  GameManager& manager = Create({}, {1920, 1080});
  EXPECT_EQ(canvas->scaler.matchWidthOrHeight, 0.0f);
  canvas->SetScreenSize({1024, 768});
  Frame(manager);
  // The match was already 0 at 1920x1080, so only the height of 1440 on the next line shows that
  // the frame refitted the canvas.
  EXPECT_EQ(canvas->scaler.matchWidthOrHeight, 0.0f);
  EXPECT_FLOAT_EQ(manager.realHeight, 1440.0f);
  canvas->SetScreenSize({3200, 1080});
  Frame(manager);
  EXPECT_EQ(canvas->scaler.matchWidthOrHeight, 1.0f);
  EXPECT_FLOAT_EQ(manager.realWidth, 3200.0f);
  EXPECT_FLOAT_EQ(canvas->LogicalSize().y, 1080.0f);
}

// A component type of its own, so that asking for the same name as another type can be shown to
// give null.
struct FakePanel : engine::Component {};

TEST_F(GameManagerTest, PanelRegistryForgetsDestroyedPanels) {
  GameManager& manager = Create({});
  engine::Node* node = root->CreateChild("StartGamePanel");
  auto* panel = node->AddComponent<FakePanel>();
  manager.RegisterPanel("startGamePanel", node, panel);
  EXPECT_EQ(manager.GetPanelNode("startGamePanel"), node);
  EXPECT_EQ(manager.GetPanel<FakePanel>("startGamePanel"), panel);
  EXPECT_EQ(manager.GetPanel<engine::Canvas>("startGamePanel"), nullptr);
  EXPECT_EQ(manager.GetPanelNode("nothing"), nullptr);
  node->DestroyImmediate();
  // `node` and `panel` are not touched after this; the lookups go by name and must not hand back
  // the old pointers.
  engine::Node::FlushDestroyed();
  EXPECT_EQ(manager.GetPanelNode("startGamePanel"), nullptr);
  EXPECT_EQ(manager.GetPanel<FakePanel>("startGamePanel"), nullptr);
}

TEST_F(GameManagerTest, InstaIsClearedWithTheManager) {
  Create({});
  ASSERT_NE(GameManager::insta, nullptr);
  // Destroys the whole tree and the manager in it. `insta` is static, so a stale value would reach
  // into later tests.
  root.reset();
  EXPECT_EQ(GameManager::insta, nullptr);
}

}  // namespace
