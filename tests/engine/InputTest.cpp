/*
 * Sends simulated taps, drags, wheel turns, key presses and typed text into an app and checks
 * which widget reacts. A test builds nodes under the fixture's root, turns a node or a layout
 * position into a screen point, feeds the pointer there and compares counters or logs filled by
 * listeners. Sibling order decides which node is on top, so the order in which nodes are created
 * matters. World space has y up and screen space has y down, which flips the sign of vertical
 * drags.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "TestApp.h"
#include "engine/Input.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

using namespace engine;
using enginetest::AppTest;

namespace {

// The listener keeps the raw clicks pointer, so the counter must live as long as the button can be
// clicked. With null the button gets no listener and the caller adds its own.
Node* MakeButton(Node& parent, const std::string& name, Vec2 pos, Vec2 size, int* clicks) {
    Node* n = parent.CreateChild(name);
    n->SetAnchoredPosition(pos);
    n->SetSizeDelta(size);
    n->AddComponent<Image>();
    auto* b = n->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return n;
}

}  // namespace

TEST_F(AppTest, TapHitsTheTopmostTargetAndCoversBlock) {
    int under = 0, over = 0;
    // Under covers x from -100 to 100 and Over, created later, from -50 to 150, so x = 30 lies in
    // both and x = -90 in Under alone.
    MakeButton(Root(), "Under", {0, 0}, {200, 100}, &under);
    Node* overNode = MakeButton(Root(), "Over", {50, 0}, {200, 100}, &over);
    // Overlap: the later sibling is on top.
    app->TapScreen(app->GetCanvas().WorldToScreen(Root().LocalToWorld({30, 0})));
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    // Only the lower button is under this point.
    app->TapScreen(app->GetCanvas().WorldToScreen(Root().LocalToWorld({-90, 0})));
    EXPECT_EQ(under, 1);

    // A full-screen invisible cover above everything swallows taps.
    Node* cover = Root().CreateChild("Cover");
    cover->Stretch();
    // The blocker needs no picture to catch the pointer; stretched over the root as its last
    // child, it takes the tap before the buttons do.
    cover->AddComponent<RaycastBlocker>();
    // The result is true although the cover takes the tap, so it does not tell whether the button
    // was clicked; the unchanged counter does.
    EXPECT_TRUE(app->TapPath("Canvas/Over"));
    EXPECT_EQ(over, 1);
    cover->SetActive(false);
    EXPECT_TRUE(app->TapPath("Canvas/Over"));
    EXPECT_EQ(over, 2);

    // Hidden nodes and nodes that do not block raycasts are not hit.
    overNode->SetBlocksRaycasts(false);
    // Over still lies on top at x = 30 but lets the pointer through, so Under's count goes from 1
    // to 2.
    app->TapScreen(app->GetCanvas().WorldToScreen(Root().LocalToWorld({30, 0})));
    EXPECT_EQ(under, 2);
    EXPECT_FALSE(app->TapPath("Canvas/Missing"));
}

TEST_F(AppTest, ButtonWithSeveralListenersAndInteractableOff) {
    std::vector<int> order;
    Node* n = MakeButton(Root(), "B", {0, 0}, {100, 100}, nullptr);
    auto* b = n->GetComponent<Button>();
    b->onClick.AddListener([&] { order.push_back(1); });
    // The id is kept because it is the handle by which this one listener is removed later.
    auto id = b->onClick.AddListener([&] { order.push_back(2); });
    b->onClick.AddListener([&] { order.push_back(3); });
    app->TapPath("B");
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    b->onClick.RemoveListener(id);
    b->SetInteractable(false);
    app->TapPath("B");
    // The tap on the button that is not interactable adds nothing. Had it run the two remaining
    // listeners, the size would be 5.
    EXPECT_EQ(order.size(), 3u);
    b->SetInteractable(true);
    app->TapPath("B");
    // Removing the middle listener leaves the others in the order they were added, so the last tap
    // appends 1 and 3.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));
}

TEST_F(AppTest, ClickNeedsReleaseOverTheSameButton) {
    int a = 0, b = 0;
    Node* na = MakeButton(Root(), "A", {-200, 0}, {100, 100}, &a);
    Node* nb = MakeButton(Root(), "B", {200, 0}, {100, 100}, &b);
    // A spans x from -250 to -150 and B from 150 to 250, so the press and the release land on
    // different buttons. The frame in between keeps them from falling into one frame.
    app->PointerDownScreen(app->ScreenPointOf(*na));
    app->RunFrame();
    app->PointerUpScreen(app->ScreenPointOf(*nb));
    app->RunFrame();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(AppTest, MaskHidesChildrenOutsideItsRect) {
    int clicks = 0;
    Node* view = Root().CreateChild("View");
    view->SetSizeDelta({100, 100});
    view->AddComponent<Mask>();
    // The button spans y from 70 to 170 while the mask's rect ends at 50, so no part of it can be
    // hit.
    Node* btn = MakeButton(*view, "Inside", {0, 120}, {100, 100}, &clicks);  // above the mask's rect
    app->Tap(*btn);
    EXPECT_EQ(clicks, 0);
    btn->SetAnchoredPosition({0, 60});  // half inside
    // At y = 60 the button spans 10 to 110, so its centre is still outside the mask. The tap is
    // aimed at y = 30, which lies in both rects.
    app->TapScreen(app->GetCanvas().WorldToScreen(view->LocalToWorld({0, 30})));
    EXPECT_EQ(clicks, 1);
}

TEST_F(AppTest, SpotlightLetsClicksThroughTheHoleOnly) {
    int target = 0, elsewhere = 0;
    Node* t = MakeButton(Root(), "Target", {-200, 0}, {120, 60}, &target);
    Node* e = MakeButton(Root(), "Elsewhere", {200, 0}, {120, 60}, &elsewhere);
    Node* guide = Root().CreateChild("Guide");
    // Created last and stretched, the guide lies over both buttons, so a click can reach them only
    // through the hole.
    guide->Stretch();
    auto* mask = guide->AddComponent<SpotlightMask>();
    mask->SetHoleAround(*t, 10.0f);
    app->Tap(*t);
    app->Tap(*e);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(elsewhere, 0);
    // A new hole replaces the old one: Target, which could be clicked before, stays at 1, and
    // Elsewhere now gets its click.
    mask->SetHoleAround(*e, 0.0f, SpotlightMask::Shape::Circle);
    app->Tap(*t);
    app->Tap(*e);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(elsewhere, 1);
}

TEST_F(AppTest, DragReportsDeltasAndCancelsTheClickBelow) {
    // A scroll list with a tall content holding a button.
    Node* view = Root().CreateChild("List");
    view->SetSizeDelta({300, 200});
    view->AddComponent<Image>()->color = Color(0, 0, 0, 0.2f);
    auto* list = view->AddComponent<ScrollList>();
    // Without inertia the content stops where the drag leaves it, so the distance can be measured
    // exactly.
    list->inertia = false;
    Node* content = view->CreateChild("Content");
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    // The content is 1000 high in a view of 200, which leaves 800 to scroll; a normalised y of 1
    // means the top.
    content->SetSizeDelta({0, 1000});
    int clicks = 0;
    Node* btn = MakeButton(*content, "Item", {0, -50}, {200, 80}, &clicks);
    btn->SetAnchors({0.5f, 1}, {0.5f, 1});
    app->RunFrame();
    EXPECT_NEAR(list->NormalizedPosition().y, 1.0f, 1e-4f);
    Vec2 start = app->ScreenPointOf(*btn);
    // The rect's y is its lower edge because world y points up, so the top edge is y + h.
    float contentTop = content->WorldRect().y + content->WorldRect().h;
    // Drag up by 100 pixels (screen y goes down): the content follows by 100 pixels.
    app->DragScreen(start, start + Vec2{0, -100}, 5);
    // The content follows the pointer, so the release still falls on the button's rect. It is the
    // drag that cancels the click here, not a release elsewhere.
    EXPECT_EQ(clicks, 0);
    float moved = content->WorldRect().y + content->WorldRect().h - contentTop;
    EXPECT_NEAR(moved, 100.0f, 0.5f);
    // Dragging far down is clamped at the top.
    app->DragScreen(start, start + Vec2{0, 400}, 4);
    // The content stood 100 above its start, so a free move of 400 down would leave it 300 too
    // low; the list holds it at 1.
    EXPECT_NEAR(list->NormalizedPosition().y, 1.0f, 1e-4f);
    // A plain tap still clicks.
    app->Tap(*btn);
    EXPECT_EQ(clicks, 1);
    // The wheel scrolls down by a notch.
    app->Wheel(app->ScreenPointOf(*view), -1);
    EXPECT_LT(list->NormalizedPosition().y, 1.0f);
}

TEST_F(AppTest, EventTriggerGetsBeginDragDragEndWithDeltas) {
    Node* n = Root().CreateChild("Handle");
    n->SetSizeDelta({100, 100});
    n->AddComponent<Image>();
    auto* trig = n->AddComponent<EventTrigger>();
    std::vector<std::string> log;
    Vec2 total{};
    trig->onPointerDown.AddListener([&](PointerEvent&) { log.push_back("down"); });
    trig->onBeginDrag.AddListener([&](PointerEvent&) { log.push_back("begin"); });
    // Drag events are summed rather than logged, so the expected log does not depend on how many
    // of them the six steps produce.
    trig->onDrag.AddListener([&](PointerEvent& e) { total += e.delta; });
    trig->onEndDrag.AddListener([&](PointerEvent&) { log.push_back("end"); });
    trig->onPointerUp.AddListener([&](PointerEvent&) { log.push_back("up"); });
    Vec2 p = app->ScreenPointOf(*n);
    app->DragScreen(p, p + Vec2{60, 0}, 6);
    // The pointer-up event comes before the end of the drag, so a handler of onPointerUp runs
    // while the drag has not yet been reported as ended.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "begin", "up", "end"}));
    // Drag deltas are in world space (y up) and add up to the whole move.
    EXPECT_NEAR(total.x, 60.0f, 1e-3f);
    // The sum is the full 60, so the distance covered before the drag was recognised is not lost.
    EXPECT_NEAR(total.y, 0.0f, 1e-3f);
}

TEST_F(AppTest, HeldPointerFiresAfterTheHoldTimeAndRepeats) {
    Node* n = MakeButton(Root(), "Hold", {0, 0}, {100, 100}, nullptr);
    auto* lp = n->AddComponent<LongPress>();
    lp->holdSeconds = 0.5f;
    lp->repeatInterval = 0.25f;
    int held = 0, released = 0;
    lp->onHeld.AddListener([&] { ++held; });
    lp->onReleased.AddListener([&] { ++released; });
    app->HoldPath("Hold", 0.3f);
    EXPECT_EQ(held, 0);
    // A release is reported even when the press was too short to count as held.
    EXPECT_EQ(released, 1);
    app->HoldPath("Hold", 1.0f);  // fires at 0.5, 0.75, 1.0
    // Hold time starts from zero at each press. If the earlier 0.3 seconds were carried over, 1.3
    // seconds would give a fourth call at 1.25.
    EXPECT_EQ(held, 3);
    EXPECT_EQ(released, 2);
}

TEST_F(AppTest, EscapeClosesTopmostClosableAndEnterRunsDefaultAction) {
    std::vector<std::string> log;
    Node* a = Root().CreateChild("PanelA");
    // The handler hides its own panel, and that is what lets the next Escape reach the panel
    // below.
    a->SetCloseHandler([&, a] { log.push_back("closeA"); a->SetActive(false); });
    Node* b = Root().CreateChild("PanelB");
    b->SetCloseHandler([&, b] { log.push_back("closeB"); b->SetActive(false); });
    Node* dialog = b->CreateChild("Dialog");
    dialog->SetDefaultAction([&] { log.push_back("ok"); });
    int unhandled = 0;
    app->Input().onKey.AddListener([&](int) { ++unhandled; });
    app->PressKey(SDLK_RETURN);
    app->PressKey(SDLK_ESCAPE);
    app->PressKey(SDLK_RETURN);  // the dialog is hidden with its panel
    app->PressKey(SDLK_ESCAPE);
    app->PressKey(SDLK_ESCAPE);
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "closeB", "closeA"}));
    // onKey gets the keys that no node took: the Return pressed after PanelB was hidden, and the
    // third Escape, when both panels are closed.
    EXPECT_EQ(unhandled, 2);
}

TEST_F(AppTest, ApplicationFocusEvents) {
    std::vector<bool> seen;
    app->Input().onApplicationFocus.AddListener([&](bool f) { seen.push_back(f); });
    app->SetApplicationFocus(false);
    app->SetApplicationFocus(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(AppTest, InputFieldTakesChineseWithACharacterLimit) {
    Node* n = Root().CreateChild("Name");
    n->SetSizeDelta({300, 60});
    n->AddComponent<Image>();
    auto* field = n->AddComponent<InputField>();
    // The limit counts characters, not bytes; each Chinese character here takes three bytes in
    // UTF-8.
    field->characterLimit = 5;
    Node* textNode = n->CreateChild("Text");
    textNode->Stretch();
    auto* text = textNode->AddComponent<Text>();
    Node* placeholder = n->CreateChild("Placeholder");
    // Neither child is handed to the field; it finds both under its own node.
    placeholder->AddComponent<Text>()->SetText("请输入昵称");
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    app->RunFrame();
    EXPECT_TRUE(placeholder->ActiveSelf());

    app->TapPath("Name");
    EXPECT_TRUE(field->IsFocused());
    app->Compose("shuang");  // the input method is composing
    EXPECT_EQ(field->GetText(), "");
    // Text being composed is shown with the caret but is not part of the value until it is
    // committed.
    EXPECT_EQ(text->GetText(), "shuang|");
    app->TypeText("霜原");
    app->TypeText("白骑士大人");  // 7 characters in all: cut to 5 characters (15 bytes)
    EXPECT_EQ(field->GetText(), "霜原白骑士");
    app->PressKey(SDLK_BACKSPACE);
    // Backspace takes away a whole character, that is three bytes, so the string stays valid
    // UTF-8.
    EXPECT_EQ(field->GetText(), "霜原白骑");
    app->PressKey(SDLK_RETURN);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"霜原白骑"}));
    EXPECT_EQ(text->GetText(), "霜原白骑");
    EXPECT_FALSE(placeholder->ActiveSelf());

    // Tapping elsewhere also ends the editing.
    app->TapPath("Name");
    // Focusing again keeps the old value and types at its end; four characters plus this one just
    // fit the limit of 5.
    app->TypeText("A");
    app->TapScreen({5, 5});
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended.back(), "霜原白骑A");
}

TEST_F(AppTest, HorizontalListScrollsSidewaysOnly) {
    Node* view = Root().CreateChild("Row");
    view->SetSizeDelta({400, 120});
    auto* list = view->AddComponent<ScrollList>();
    list->vertical = false;
    list->horizontal = true;
    list->inertia = false;
    Node* content = view->CreateChild("Content");
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    // The content is 1000 wide in a view of 400, so the scroll range is 600 layout units.
    content->SetSizeDelta({1000, 0});
    app->RunFrame();
    EXPECT_NEAR(list->NormalizedPosition().x, 0.0f, 1e-4f);
    float left = content->WorldRect().x;
    float y = content->WorldRect().y;
    Vec2 p = app->ScreenPointOf(*view);
    app->DragScreen(p, p + Vec2{-150, 40}, 5);  // the vertical part of the move is ignored
    float s = app->GetCanvas().ScaleFactor();
    EXPECT_NEAR(content->WorldRect().x - left, -150.0f, 0.5f);
    EXPECT_NEAR(content->WorldRect().y, y, 1e-3f);
    // The drag is in pixels, so it is divided by the scale to get layout units; at a scale of 1
    // this would be 150 / 600 = 0.25.
    EXPECT_NEAR(list->NormalizedPosition().x, 150.0f / s / 600.0f, 1e-3f);
    list->SetNormalizedPosition({1.0f, 0.0f});
    EXPECT_NEAR(content->WorldRect().x + content->WorldRect().w, view->WorldRect().x + view->WorldRect().w, 1e-2f);
}
