// The screen base, its binder and the screen stack: life cycle, queued requests, modality, back key,
// click cues. Screens here are built from small layouts in the test itself.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Screen.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "support/HeadlessApp.h"

namespace {

// Points at the event list of the running test and is null between tests, so Note does not write
// into a fixture that no longer exists.
std::vector<std::string>* g_events = nullptr;

void Note(const std::string& e) {
    if (g_events) g_events->push_back(e);
}

// A screen that records its life cycle; its kind and back answer are set per test.
class Recorder : public engine::Screen {
public:
    std::string name = "Recorder";
    // Make sets this before the screen is bound and adopted; Kind() returns whatever it holds at
    // the time of the call.
    engine::ScreenKind kind = engine::ScreenKind::FullScreen;
    bool handlesBack = true;
    // Runs after the enter event is noted, so anything it triggers appears later in the list.
    std::function<void(Recorder&)> onEnter;
    engine::Text* title = nullptr;

    const char* ScreenName() const override { return name.c_str(); }
    engine::ScreenKind Kind() const override { return kind; }
    void OnBind(engine::Binder& b) override {
        title = b.Get<engine::Text>("Title");
        // The handlers capture this and read name at click time. Without a cue argument, "Ok" uses
        // the default given to SetClickSound; "Loud" passes its own number and "Quiet" asks for no
        // sound.
        b.OnClick("Ok", [this] { Note(name + ":ok"); });
        b.OnClick("Loud", [this] { Note(name + ":loud"); }, 7);
        b.OnClick("Quiet", [this] { Note(name + ":quiet"); }, engine::kSilentClick);
    }
    void OnEnter(const engine::ScreenArgs& args) override {
        Note(name + ":enter" + std::to_string(args.back));
        if (onEnter) onEnter(*this);
    }
    void OnCover() override { Note(name + ":cover"); }
    void OnResume() override { Note(name + ":resume"); }
    void OnExit() override { Note(name + ":exit"); }
    // With handlesBack off, the screen notes the key but stays open and returns false.
    bool OnBack() override {
        Note(name + ":back");
        if (handlesBack) Close();
        return handlesBack;
    }
};

// The buttons are 200 wide and 300 apart, which leaves gaps of 100, so a tap on one cannot land on
// its neighbour.
constexpr const char* kLayout = R"({
  "name": "Screen", "anchor": "stretch",
  "children": [
    {"name": "Title", "components": [{"type": "Text", "text": "标题"}]},
    {"name": "Ok", "size": [200, 80], "pos": [-300, 0], "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "Loud", "size": [200, 80], "pos": [0, 0], "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "Quiet", "size": [200, 80], "pos": [300, 0], "components": [{"type": "Image"}, {"type": "Button"}]}
  ]
})";

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events = &events;
        app = std::make_unique<engine::App>(fktest::HeadlessConfig());
        ASSERT_TRUE(app->Ok());
        stack = app->Root().AddComponent<engine::ScreenStack>();
        // Cue 1 is the default for buttons that name none. The callback writes into the fixture,
        // so the App must go before the fixture does.
        stack->SetClickSound([this](int cue) { cues.push_back(cue); }, 1);
    }
    void TearDown() override {
        // The App goes first, so events noted while its screens are destroyed still have a valid
        // list; only then is the pointer cleared.
        app.reset();
        g_events = nullptr;
    }
    // Builds a screen in the order the engine needs: instantiate the layout, add the component,
    // bind it, then hand it to the stack, which finds it by name in later requests. The screen is
    // not opened here.
    Recorder* Make(const std::string& name, engine::ScreenKind kind = engine::ScreenKind::FullScreen) {
        engine::Node* node = engine::LayoutLoader::InstantiateText(kLayout, &app->Root(), name);
        // The layout calls its root "Screen"; renaming it makes paths such as "Hub/Ok" resolve to
        // this one screen.
        node->SetName(name);
        auto* r = node->AddComponent<Recorder>();
        r->name = name;
        r->kind = kind;
        // BindScreen returns the screen itself on success and null when a lookup failed, so this
        // catches a layout that no longer fits OnBind.
        EXPECT_EQ(engine::BindScreen(node, r, name), r);
        stack->Adopt(*r);
        return r;
    }
    bool Visible(const Recorder* r) const { return r->Owner()->ActiveInHierarchy(); }

    std::vector<std::string> events;
    std::vector<int> cues;
    std::unique_ptr<engine::App> app;
    engine::ScreenStack* stack = nullptr;
};

// A screen that asks for everything the layout lacks.
class Demanding : public engine::Screen {
public:
    const char* ScreenName() const override { return "Demanding"; }
    void OnBind(engine::Binder& b) override {
        b.Get<engine::Text>("Title");        // there
        b.Get<engine::Text>("Missing/Text");  // missing
        b.Get<engine::Text>("Ok");            // there, but an Image and a Button
        b.OnClick("Nowhere", [] {});         // missing
    }
};

TEST_F(ScreenTest, EveryBadPathIsNamedInOneErrorAndTheScreenIsNotCreated) {
    std::vector<std::string> errors;
    // Collects only error lines. The sink refers to a local vector, so it has to be removed before
    // the test returns.
    engine::SetLogSink([&](bool isError, const std::string& line) {
        if (isError) errors.push_back(line);
    });
    engine::Node* node = engine::LayoutLoader::InstantiateText(kLayout, &app->Root(), "ui/Demanding");
    auto* screen = node->AddComponent<Demanding>();
    EXPECT_EQ(engine::BindScreen(node, screen, "ui/Demanding"), nullptr);
    engine::SetLogSink(nullptr);
    // The node was not renamed in this test, so it would still be found under the name from the
    // layout.
    EXPECT_EQ(app->FindPath("Screen"), nullptr);  // the half-bound tree is gone
    // Three lookups fail but only one line is logged: the binder gathers the problems and reports
    // them together.
    ASSERT_EQ(errors.size(), 1u);
    const std::string& e = errors[0];
    EXPECT_NE(e.find("ui/Demanding"), std::string::npos) << e;
    EXPECT_NE(e.find("Missing/Text"), std::string::npos) << e;
    EXPECT_NE(e.find("\"Ok\" has no Text"), std::string::npos) << e;
    EXPECT_NE(e.find("Nowhere"), std::string::npos) << e;
    // "Title" was bound without trouble, so it must not be listed among the problems.
    EXPECT_EQ(e.find("\"Title\""), std::string::npos) << e;
}

TEST_F(ScreenTest, FullScreensHideWhatIsBelowAndModalsDoNot) {
    Recorder* hub = Make("Hub");
    Recorder* list = Make("List");
    Recorder* dialog = Make("Dialog", engine::ScreenKind::Modal);
    EXPECT_FALSE(Visible(hub));  // built hidden

    stack->Push("Hub");
    // Outside a frame a request takes effect before the call returns, so the checks follow without
    // running a frame. The argument 1 becomes Args().back and shows up as "enter1"; a push without
    // arguments gives "enter0".
    stack->Push("List", engine::ScreenArgs(1));
    EXPECT_FALSE(Visible(hub));
    EXPECT_TRUE(Visible(list));
    stack->Push("Dialog");
    EXPECT_TRUE(Visible(list));
    EXPECT_TRUE(Visible(dialog));
    EXPECT_GT(dialog->Owner()->SiblingIndex(), list->Owner()->SiblingIndex());  // drawn over it
    EXPECT_EQ(stack->OpenNames(), (std::vector<std::string>{"Hub", "List", "Dialog"}));

    stack->Pop();
    stack->Pop();
    EXPECT_TRUE(Visible(hub));
    EXPECT_FALSE(Visible(list));
    // The modal dialog gives the list no cover event when it opens, yet the list does get a resume
    // when it closes. Only a full screen on top produces a cover. Code in OnResume can therefore
    // not count on an earlier OnCover.
    EXPECT_EQ(events, (std::vector<std::string>{"Hub:enter0", "Hub:cover", "List:enter1", "Dialog:enter0",
                                                "Dialog:exit", "List:resume", "List:exit", "Hub:resume"}));
}

TEST_F(ScreenTest, RequestsDuringAFrameWaitForItsEndAndKeepTheirOrder) {
    Recorder* hub = Make("Hub");
    Recorder* list = Make("List");
    Make("Detail");
    stack->Push("Hub");
    // Opening the list from a button: the hub's handler sees the stack unchanged until the frame ends.
    std::vector<std::string> seenInHandler;
    // Added after the handler from OnBind, which is why "Hub:ok" is noted as well.
    hub->Owner()->Find("Ok")->GetComponent<engine::Button>()->onClick.AddListener([&] {
        stack->Push("List");
        seenInHandler = stack->OpenNames();
    });
    // The list opens the detail as soon as it is entered: handled in the same pass, after the list.
    list->onEnter = [&](Recorder&) { stack->Push("Detail", engine::ScreenArgs(2)); };
    // Drops the events of opening the hub, so the list below starts with the tap.
    events.clear();
    ASSERT_TRUE(app->TapPath("Hub/Ok"));
    EXPECT_EQ(seenInHandler, std::vector<std::string>{"Hub"});
    EXPECT_EQ(stack->OpenNames(), (std::vector<std::string>{"Hub", "List", "Detail"}));
    // The queued push covers the hub and enters the list; the push made inside that enter is
    // handled next, so the list is covered in turn before the detail is entered.
    EXPECT_EQ(events, (std::vector<std::string>{"Hub:ok", "Hub:cover", "List:enter0", "List:cover", "Detail:enter2"}));
}

TEST_F(ScreenTest, BackToClosesWhatIsAboveOrStartsAfreshWhenTheTargetIsNotOpen) {
    Make("Hub");
    Make("Campaign");
    Make("Formation");
    Make("Battle");
    for (const char* n : {"Hub", "Campaign", "Formation", "Battle"}) stack->Push(n);
    // Formation and Battle lie above Campaign and are closed; Hub below it stays.
    stack->BackTo("Campaign", engine::ScreenArgs(0));
    EXPECT_EQ(stack->OpenNames(), (std::vector<std::string>{"Hub", "Campaign"}));

    // A target that is not open: everything closes and it is the only screen.
    stack->Push("Battle");
    // Hub, Campaign and Battle are open here and Formation is not, so all three close and
    // Formation opens with the new arguments.
    stack->BackTo("Formation", engine::ScreenArgs(1));
    EXPECT_EQ(stack->OpenNames(), std::vector<std::string>{"Formation"});
    EXPECT_EQ(stack->Top()->Args().back, 1);

    stack->Replace("Hub");
    EXPECT_EQ(stack->OpenNames(), std::vector<std::string>{"Hub"});
}

TEST_F(ScreenTest, TheBackKeyGoesToTheTopScreenOnly) {
    Recorder* hub = Make("Hub");
    Recorder* wait = Make("Wait", engine::ScreenKind::Modal);
    wait->handlesBack = false;  // a modal that keeps the key (a wait overlay)
    stack->Push("Hub");
    stack->Push("Wait");
    // Clears the enter events so that the key press alone accounts for what is compared.
    events.clear();
    app->PressKey(SDLK_ESCAPE);
    // The modal refuses the key, and it is still not passed on: no "Hub:back" appears.
    EXPECT_EQ(events, std::vector<std::string>{"Wait:back"});
    EXPECT_TRUE(wait->IsOpen());
    // With the modal gone the hub is on top, and its OnBack closes it, so the last event is its
    // exit.
    stack->Pop();
    app->PressKey(SDLK_ESCAPE);
    EXPECT_FALSE(hub->IsOpen());
    EXPECT_EQ(events.back(), "Hub:exit");
}

TEST_F(ScreenTest, ButtonsPlayTheirClickCueBeforeTheHandler) {
    Make("Hub");
    stack->Push("Hub");
    ASSERT_TRUE(app->TapPath("Hub/Ok"));
    ASSERT_TRUE(app->TapPath("Hub/Loud"));
    ASSERT_TRUE(app->TapPath("Hub/Quiet"));
    // Three taps give two cues, while the last event shows that the silent button still ran its
    // handler.
    EXPECT_EQ(cues, (std::vector<int>{1, 7}));  // the default cue, its own cue, none
    EXPECT_EQ(events.back(), "Hub:quiet");
}

TEST_F(ScreenTest, ClosingHidesAtOnceAndAScreenOpenedAgainInTheSameFrameStaysOpen) {
    Recorder* hub = Make("Hub");
    Recorder* dialog = Make("Dialog", engine::ScreenKind::Modal);
    stack->Push("Hub");
    stack->Push("Dialog");
    // Starts as true so that the check for false also fails if the listener did not run.
    bool shownInHandler = true;
    // A question answered by a new question: closed, then opened again with new content.
    dialog->Owner()->Find("Ok")->GetComponent<engine::Button>()->onClick.AddListener([&] {
        // Close hides the screen immediately, although changes to the stack wait for the end of
        // the frame. OpenSelf in the same handler then wins over the pending close, and the dialog
        // ends up open with the new arguments.
        dialog->Close();
        shownInHandler = dialog->IsShowing();
        dialog->OpenSelf(engine::ScreenArgs(5));
    });
    ASSERT_TRUE(app->TapPath("Dialog/Ok"));
    EXPECT_FALSE(shownInHandler);
    EXPECT_TRUE(dialog->IsShowing());
    EXPECT_EQ(dialog->Args().back, 5);
    EXPECT_TRUE(Visible(hub));
}

TEST_F(ScreenTest, ArgumentsCarryTheScreensOwnPayload) {
    struct Level {
        int id;
    };
    engine::ScreenArgs args(2, Level{17});
    // Get looks the payload up by its exact type: asking for int gives null although Level holds
    // an int, and so does asking arguments that carry no payload. Callers must check the pointer
    // before using it.
    ASSERT_NE(args.Get<Level>(), nullptr);
    EXPECT_EQ(args.Get<Level>()->id, 17);
    EXPECT_EQ(args.Get<int>(), nullptr);
    EXPECT_EQ(engine::ScreenArgs().Get<Level>(), nullptr);
}

}  // namespace
