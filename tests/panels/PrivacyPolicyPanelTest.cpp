/*
 * Checks the consent question at launch and the in-game reader that shows its documents when there
 * is no browser. The fixture swaps the panel's outward calls for recorders and keeps a real
 * key-value store in a temporary folder, so a test can play a second launch by opening the store
 * again. Ask shows the panel with a continuation that adds to a counter; the tests then tap or
 * press keys and compare that counter, the quit count, the opened addresses and the saved consent.
 * A separate test covers turning HTML into plain text.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <optional>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/widgets/Text.h"
#include "platform/KeyValueStore.h"
#include "shell/DocumentReaderPanel.h"
#include "engine/media/PlaceholderArt.h"
#include "engine/widgets/Containers.h"
#include <filesystem>
#include <tuple>
#include "platform/Settings.h"
#include "rules/GameCore.h"

namespace {

using panelstest::PanelTest;
using panelstest::TempFolder;

class PrivacyPolicyPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The store is opened and the settings read before any test asks, since the answer depends
        // on the consent they hold.
        OpenStore();
        PrivacyPolicyPanel& privacy = Privacy();
        // The hooks capture this fixture and stand in for the system, so no test starts a browser
        // or ends the program.
        privacy.openUrl = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        privacy.quitApplication = [this] { ++quits; };
        // Reads the member at each call, so a test can set browser to false after SetUp.
        privacy.hasBrowser = [this] { return browser; };
        privacy.openFile = [this](const std::string& path) {
            openedFiles.push_back(path);
            return true;
        };
        privacy.userAgreementUrl = "https://example.org/agreement";
        privacy.privacyPolicyUrl = "https://example.org/privacy";
    }
    void TearDown() override {
        // PlayerDatas keeps a plain pointer to the store, so it is taken away before the store is
        // destroyed.
        PlayerDatas::SetStore(nullptr);
        store.reset();
        PanelTest::TearDown();
    }
    // A launch: the store opened afresh and the settings read from it.
    void OpenStore() {
        // Same order as in TearDown: the pointer goes first, or it would dangle while the store is
        // rebuilt.
        PlayerDatas::SetStore(nullptr);
        store.reset();
        store.emplace(data.Path() / "save.db");
        PlayerDatas::SetStore(&*store);
        // Drops the settings held in memory, so they must come from the store. Without this, a
        // consent that was never written would still seem to survive a launch.
        PlayerDatas::playerSetData.reset();
        GameCore::ReadPlayerSetData();
    }
    PrivacyPolicyPanel& Privacy() { return *panels.privacyPolicyPanel; }
    // The counter runs on through a test: agreeing makes it 1, and a second Ask after a new launch
    // makes it 2.
    void Ask() {
        Privacy().ShowPanel([this] { ++continued; });
    }

    // Declared before store and so destroyed after it, because the save file lies in this folder.
    TempFolder data;
    std::optional<platform::KeyValueStore> store;
    std::vector<std::string> opened;
    std::vector<std::string> openedFiles;
    bool browser = true;
    int quits = 0;
    int continued = 0;
};

TEST_F(PrivacyPolicyPanelTest, ConsentGivenOnceIsStoredAndNeverAskedAgain) {
    Ask();
    EXPECT_TRUE(Shown(&Privacy()));
    EXPECT_EQ(continued, 0);
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/AgreeButton"));
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(store->HasKey(PlayerDatas::playerSetSaveKey));

    // The next launch reads the consent back and goes on without showing anything.
    OpenStore();
    // Asserted, not expected, because the next line dereferences the optional.
    ASSERT_TRUE(PlayerDatas::playerSetData.has_value());
    EXPECT_TRUE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
    Ask();
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 2);
}

TEST_F(PrivacyPolicyPanelTest, InternationalBuildsNeverAsk) {
    const struct {
        const char* channel;
        // "AppStoreIo" and "AppStore" differ only in their ending and give opposite answers, so
        // the whole name has to be compared, not its start.
        bool international;
    } cases[] = {{"GooglePlay", true}, {"AppStoreIo", true}, {"TapTap", false}, {"Steam", false}, {"AppStore", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PrivacyPolicyPanel::IsInternationalChannel(c.channel), c.international) << c.channel;
    }
    platform::Settings settings;
    settings.Set(platform::Settings::kChannel, "GooglePlay");
    Privacy().Configure(settings);
    Ask();
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 1);
    // Going on without a question must not be saved as a consent.
    EXPECT_FALSE(store->HasKey(PlayerDatas::playerSetSaveKey));  // nothing was agreed to
}

TEST_F(PrivacyPolicyPanelTest, RefusingAsksBeforeQuittingAndThinkingAgainAsksForConsentAgain) {
    Ask();
    // A refusal hides the consent panel and puts the question on the shared select panel, so the
    // two are not up together.
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/RefuseButton"));
    EXPECT_FALSE(Shown(&Privacy()));
    SelectPanel& select = *panels.selectPanel;
    ASSERT_TRUE(Shown(&select));
    EXPECT_EQ(select.promptText->GetText(),
              "拒绝《用户协议》和《隐私政策》的授权，您将无法继续进行游戏，请确认是否取消授权并退出游戏。");
    EXPECT_EQ(select.buttonTextList[0]->GetText(), "退出游戏");
    EXPECT_EQ(select.buttonTextList[1]->GetText(), "我再想想");
    app->TapScreen({10.0f, 10.0f});  // the background does not close this question
    EXPECT_TRUE(Shown(&select));

    // Thinking again brings the consent panel back with neither outcome reached: no quit and no
    // continuation.
    ASSERT_TRUE(app->TapPath("SelectPanel/Window/Buttons/Button1"));  // 我再想想
    EXPECT_TRUE(Shown(&Privacy()));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(continued, 0);

    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/RefuseButton"));
    ASSERT_TRUE(app->TapPath("SelectPanel/Window/Buttons/Button0"));  // 退出游戏
    // The hook just counts, so the program lives on and the checks below can show that nothing was
    // saved.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(continued, 0);
    EXPECT_FALSE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
    EXPECT_FALSE(store->HasKey(PlayerDatas::playerSetSaveKey));
}

TEST_F(PrivacyPolicyPanelTest, KeysNeverGiveConsentAndEscAsksLikeARefusal) {
    Ask();
    // Enter presses a button on the select panel; here it must do nothing, so that consent takes a
    // deliberate tap.
    app->PressKey(SDLK_RETURN);
    Frames(1);
    EXPECT_TRUE(Shown(&Privacy()));
    EXPECT_EQ(continued, 0);
    app->PressKey(SDLK_ESCAPE);
    Frames(1);
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_TRUE(Shown(panels.selectPanel));
    // Esc leads to the same question as the refuse button, and quitting still waits for its
    // answer.
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
}

TEST_F(PrivacyPolicyPanelTest, DocumentLinksOpenTheirPagesInTheBrowser) {
    Ask();
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/UserAgreementButton"));
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/PrivacyPolicyButton"));
    Privacy().OnPrivacyPolicyButtonClick(7);  // any other value is the privacy policy
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/agreement", "https://example.org/privacy",
                                                "https://example.org/privacy"}));
    EXPECT_TRUE(Shown(&Privacy()));  // reading the documents answers nothing
}

TEST_F(PrivacyPolicyPanelTest, TheAddressesComeFromTheSettings) {
    platform::Settings settings;
    settings.Set(platform::Settings::kUserAgreementUrl, "https://game.example/a.html");
    settings.Set(platform::Settings::kPrivacyPolicyUrl, "https://game.example/p.html");
    Privacy().Configure(settings);
    EXPECT_EQ(Privacy().userAgreementUrl, "https://game.example/a.html");
    EXPECT_EQ(Privacy().privacyPolicyUrl, "https://game.example/p.html");
    // The settings name no channel, and that counts as not international, so the question is still
    // asked.
    EXPECT_FALSE(Privacy().isInternationalVersion);
}

// The documents ship with the game: without an address of their own, the browser gets the local copy.
TEST_F(PrivacyPolicyPanelTest, WithoutAnAddressTheBrowserOpensTheShippedCopy) {
    // SetUp gave both addresses; emptying them sends the panel to openFile instead of openUrl.
    Privacy().userAgreementUrl.clear();
    Privacy().privacyPolicyUrl.clear();
    Ask();
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/UserAgreementButton"));
    ASSERT_TRUE(app->TapPath("PrivacyPolicyPanel/Window/PrivacyPolicyButton"));
    ASSERT_EQ(openedFiles.size(), 2u);
    // Only the end of the path is compared, since the folder in front depends on where the game is
    // installed or run.
    EXPECT_TRUE(openedFiles[0].ends_with("docs/user-agreement.html")) << openedFiles[0];
    EXPECT_TRUE(openedFiles[1].ends_with("docs/privacy-policy.html")) << openedFiles[1];
    EXPECT_TRUE(opened.empty());
}

// No browser (a headless run, a machine without one): the document opens in the in-game reader, which
// scrolls through the whole text and closes back to the consent panel.
TEST_F(PrivacyPolicyPanelTest, WithoutABrowserTheDocumentIsReadInTheGame) {
    engine::PlaceholderArt art;  // the generic window and button pictures, for the screenshot
    art.Install();
    // The addresses from SetUp stay filled in: without a browser the reader is used even so, and
    // neither open hook is called.
    browser = false;
    Ask();
    // Each entry holds the button to tap, the expected title and a phrase from the body. The first
    // pass closes the reader with its button, the second with Esc.
    for (const auto& [button, title, words] :
         {std::tuple{"UserAgreementButton", "用户协议", "行为规范"}, std::tuple{"PrivacyPolicyButton", "隐私政策", "未成年人保护"}}) {
        ASSERT_TRUE(app->TapPath(std::string("PrivacyPolicyPanel/Window/") + button));
        app->RunFrame();
        // The reader is no member of panels, so it is looked up by path; a missing node gives null
        // and fails the assert below instead of crashing.
        auto* reader = app->FindPath("DocumentReaderPanel") ? app->FindPath("DocumentReaderPanel")->GetComponent<DocumentReaderPanel>() : nullptr;
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->IsShowing());
        EXPECT_NE(reader->titleText->GetText().find(title), std::string::npos) << reader->titleText->GetText();
        EXPECT_NE(reader->bodyText->GetText().find(words), std::string::npos);
        EXPECT_EQ(reader->bodyText->GetText().find('<'), std::string::npos) << "no markup is shown";
        // The text is longer than the list: the wheel and a drag move through it.
        EXPECT_FLOAT_EQ(reader->list->NormalizedPosition().y, 1.0f);
        // The position is 1 at the top and falls as the reader moves on, so a wheel step of -3
        // scrolls down.
        app->Wheel(app->ScreenPointOf(reader->list->GetNode()), -3);
        app->RunFrames(30);
        EXPECT_LT(reader->list->NormalizedPosition().y, 1.0f);
        // button is a plain character pointer here; wrapping it in a string compares the text and
        // not the addresses.
        if (std::string(button) == "UserAgreementButton") {
            const engine::Vec2 at = app->ScreenPointOf(reader->list->GetNode());
            app->DragScreen(at, at + engine::Vec2{0, 300});  // the finger moves down: back towards the top
            app->RunFrames(30);
            EXPECT_FLOAT_EQ(reader->list->NormalizedPosition().y, 1.0f) << "dragged back to the top";
            std::filesystem::create_directories("panels_screens");
            EXPECT_TRUE(app->SaveScreenshot("panels_screens/document_reader.png"));
            ASSERT_TRUE(app->TapPath("DocumentReaderPanel/Window/CloseButton"));
        } else {
            // This Esc must stop at the reader. If it also reached the consent panel below, it
            // would count as a refusal and hide that panel, and the check after it would fail.
            app->PressKey(SDLK_ESCAPE);
        }
        app->RunFrame();
        EXPECT_FALSE(reader->IsShowing());
        EXPECT_TRUE(Shown(&Privacy())) << "reading answers nothing";
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(openedFiles.empty());
    EXPECT_EQ(continued, 0);
}

TEST(DocumentReaderTextTest, MarkupBecomesReadableText) {
    const auto doc = DocumentReaderPanel::FromHtml(
        "<html><head><title>协议 &amp; 政策</title><style>p{color:red}</style></head><body>"
        "<h1>标题</h1><p>第一段\n  接着</p><ul><li>一</li><li>二 &lt;三&gt;</li></ul><p>末尾<br>换行</p></body></html>");
    EXPECT_EQ(doc.title, "协议 & 政策");
    // Traced from the input: the line break and spaces inside the first paragraph shrink to one
    // space, blocks are parted by an empty line, list items by a single break with a bullet, and
    // br gives one break. The style rule leaves no text.
    EXPECT_EQ(doc.text, "标题\n\n第一段 接着\n\n• 一\n• 二 <三>\n\n末尾\n换行");
    // A first heading that repeats the title is not shown twice.
    EXPECT_EQ(DocumentReaderPanel::FromHtml("<title>规则</title><h1>规则</h1><p>正文</p>").text, "正文");
    // Outside input is bounded: a huge file is cut, not read whole.
    const std::string huge(DocumentReaderPanel::kMaxDocumentBytes * 2, 'x');
    // The input is twice the limit, so this fails if the text is passed through uncut.
    EXPECT_LE(DocumentReaderPanel::FromHtml(huge).text.size(), DocumentReaderPanel::kMaxDocumentBytes);
}

// frostknight --agree-privacy: the consent is recorded as a tap on the agree button would, and the
// panel never shows.
TEST_F(PrivacyPolicyPanelTest, ConsentGivenBeforehandIsStoredWithoutAsking) {
    // Set before Ask, because the panel decides on being shown whether it has to ask.
    Privacy().agreedBeforehand = true;
    Ask();
    EXPECT_FALSE(Shown(&Privacy()));
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(store->HasKey(PlayerDatas::playerSetSaveKey));
    OpenStore();
    // The key alone would not tell what was saved; reading it back in a new launch shows that the
    // value is true.
    EXPECT_TRUE(PlayerDatas::playerSetData->isAgreenPrivacyPolicy);
}

}  // namespace
