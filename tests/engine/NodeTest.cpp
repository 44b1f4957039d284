/*
 * Checks the node tree and the canvas scaling: lookup by path, sibling order, rects from anchors,
 * matrices, cloning and destruction. Most tests need just a detached root from Node::Create; those
 * that depend on frames or on the screen create an App. Local positions are relative to a node's
 * pivot with y up, and a parent's scale and rotation apply to everything below it. Many expected
 * numbers can be worked out by hand from these rules.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestApp.h"
#include "engine/Canvas.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"

using namespace engine;

namespace {

// Compares each axis on its own, so eps bounds the error per axis and not the distance.
void ExpectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

struct Counter : ComponentOf<Counter> {
    int value = 0;
    // Counts OnDetach calls from outside the component, since the component may be gone when the
    // test looks. Null means nothing is counted.
    int* detached = nullptr;
    void OnDetach() override {
        if (detached) ++*detached;
    }
};

}  // namespace

TEST(NodeTest, FindsChildrenByPathAndKeepsSiblingOrder) {
    auto root = Node::Create("Root");
    Node* panel = root->CreateChild("PropDisplayInterface");
    Node* area = panel->CreateChild("PropArea");
    Node* use = area->CreateChild("UseButton");
    Node* other = area->CreateChild("Other");
    EXPECT_EQ(root->Find("PropDisplayInterface/PropArea/UseButton"), use);
    EXPECT_EQ(root->Find("PropDisplayInterface/PropArea/Missing"), nullptr);
    // An empty segment from a doubled slash is skipped.
    EXPECT_EQ(root->Find("PropDisplayInterface//PropArea/Other"), other);
    // Path includes the root's own name, whereas Find starts below the node it is called on.
    EXPECT_EQ(use->Path(), "Root/PropDisplayInterface/PropArea/UseButton");
    EXPECT_EQ(use->SiblingIndex(), 0);
    use->SetAsLastSibling();
    EXPECT_EQ(area->Child(0), other);
    EXPECT_EQ(area->Child(1), use);
    use->SetSiblingIndex(0);
    EXPECT_EQ(area->Child(0), use);
    // Inactive nodes are still found by path.
    area->SetActive(false);
    EXPECT_EQ(root->Find("PropDisplayInterface/PropArea/UseButton"), use);
    EXPECT_FALSE(use->ActiveInHierarchy());
    // Hiding a parent leaves the child's own flag alone, so the child shows again as soon as the
    // parent does.
    EXPECT_TRUE(use->ActiveSelf());
}

TEST(NodeTest, RefusesToBecomeItsOwnDescendant) {
    auto root = Node::Create("Root");
    Node* a = root->CreateChild("A");
    Node* b = a->CreateChild("B");
    // Accepting this would make A and B each other's parent and cut them off from the root. The
    // call is ignored and both keep their places.
    a->SetParent(b);
    EXPECT_EQ(a->Parent(), root.get());
    EXPECT_EQ(b->Parent(), a);
}

TEST(NodeTest, AnchorsPivotAndSizeGiveTheRect) {
    auto root = Node::Create("Root");
    root->SetSizeDelta({400, 200});
    // With the pivot at the lower-left corner, the expected centres are measured from that corner.
    root->SetPivot({0, 0});
    struct Case {
        // The size is the parent's size times (amax - amin), plus sizeDelta: stretched, 400 - 20 =
        // 380. In the third case the anchor is (0, 200), the pivot lands on (5, 195), and half of
        // 40 x 30 right and down from there is (25, 180).
        Vec2 amin, amax, pivot, sizeDelta, pos;
        Vec2 expectSize, expectCenterInParent;
    };
    const Case cases[] = {
        // centred, fixed size
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {100, 50}, {200, 100}},
        // stretched with insets of 10 on every side
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {380, 180}, {200, 100}},
        // top-left corner, pivot top-left, moved right 5 and down 5
        {{0, 1}, {0, 1}, {0, 1}, {40, 30}, {5, -5}, {40, 30}, {25, 180}},
        // bottom stretch band 60 high
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {0, 0}, {400, 60}, {200, 30}},
    };
    for (const Case& c : cases) {
        Node* n = root->CreateChild("N");
        n->SetAnchors(c.amin, c.amax);
        n->SetPivot(c.pivot);
        n->SetSizeDelta(c.sizeDelta);
        n->SetAnchoredPosition(c.pos);
        ExpectNear(n->Size(), c.expectSize);
        Rect r = n->LocalRect();
        // LocalRect is relative to the node's own pivot, so its centre goes through the local
        // matrix to be comparable with positions in the parent.
        Vec2 centerInParent = n->LocalMatrix().Apply(r.Center());
        ExpectNear(centerInParent, c.expectCenterInParent);
    }
}

TEST(NodeTest, TransformsCompose) {
    auto root = Node::Create("Root");
    root->SetAnchoredPosition({100, 100});
    root->SetLocalScale({2, 2});
    Node* child = root->CreateChild("Child");
    child->SetAnchoredPosition({10, 0});
    child->SetRotation(90);
    // The child's offset is scaled by the root: 100 + 10 * 2 = 120.
    ExpectNear(child->WorldPosition().XY(), {120, 100});
    // A point 5 units to the child's right is 10 pixels up after the 90 degree turn and the scale of 2.
    ExpectNear(child->LocalToWorld({5, 0}), {120, 110});
    ExpectNear(child->WorldToLocal({120, 110}), {5, 0});
    child->SetLocalScale({-1, 1});
    // World scale multiplies down the tree and keeps the sign, so a mirrored child gives 2 * -1 =
    // -2.
    ExpectNear(child->WorldScale(), {-2, 2});
}

TEST(NodeTest, ReparentKeepsTheWorldPosition) {
    auto root = Node::Create("Root");
    Node* a = root->CreateChild("A");
    a->SetAnchoredPosition({300, 200});
    a->SetLocalScale({2, 2});
    a->SetRotation(30);
    Node* b = root->CreateChild("B");
    b->SetAnchoredPosition({-50, 40});
    Node* item = a->CreateChild("Item");
    item->SetAnchoredPosition({12, -7});
    item->SetLocalScale({-1, 1});
    Vec2 before = item->WorldPosition().XY();
    // A second point beside the pivot is recorded because the position alone would not show a lost
    // rotation or mirroring.
    Vec2 corner = item->LocalToWorld({10, 10});
    item->SetParent(b, true);
    EXPECT_EQ(item->Parent(), b);
    ExpectNear(item->WorldPosition().XY(), before, 1e-2f);
    ExpectNear(item->LocalToWorld({10, 10}), corner, 1e-2f);
    // The new parent has a scale of 1, so the old parent's factor of 2 moves into the item: (-1,
    // 1) becomes (-2, 2).
    ExpectNear(item->LocalScale(), {-2, 2}, 1e-3f);
    // Without keeping, the local values stay (and the world position changes).
    item->SetParent(a, false);
    ExpectNear(item->LocalScale(), {-2, 2}, 1e-3f);
    // Back under A, the unchanged local values are turned and doubled by A again, so the item ends
    // up elsewhere.
    EXPECT_GT(Vec2::Distance(item->WorldPosition().XY(), before), 1.0f);
}

TEST(NodeTest, CloneCopiesSubtreeAndComponentsButNotListeners) {
    auto root = Node::Create("Root");
    Node* tmpl = root->CreateChild("CellTemplate");
    tmpl->SetActive(false);
    tmpl->SetSizeDelta({120, 80});
    auto* img = tmpl->AddComponent<Image>();
    img->color = Color(1, 0, 0, 1);
    Node* btnNode = tmpl->CreateChild("Button");
    auto* btn = btnNode->AddComponent<Button>();
    int clicks = 0;
    btn->onClick.AddListener([&] { ++clicks; });
    tmpl->AddComponent<Counter>()->value = 7;

    Node* copy = tmpl->Instantiate(root.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl);
    EXPECT_EQ(copy->Name(), "CellTemplate");
    // The active flag is copied as well, so a clone of a hidden template starts hidden.
    EXPECT_FALSE(copy->ActiveSelf());
    copy->SetActive(true);
    ExpectNear(copy->Size(), {120, 80});
    ASSERT_NE(copy->GetComponent<Image>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Image>()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(copy->GetComponent<Counter>()->value, 7);
    // The copied component must belong to the new node; an owner copied along with the fields
    // would still point at the template.
    EXPECT_EQ(copy->GetComponent<Counter>()->Owner(), copy);
    auto* copiedBtn = copy->Find("Button")->GetComponent<Button>();
    ASSERT_NE(copiedBtn, nullptr);
    // Listeners stay behind with the template, since their captures belong to whoever added them;
    // clicking the copy leaves the counter at 0.
    EXPECT_EQ(copiedBtn->onClick.ListenerCount(), 0u);
    copiedBtn->Click();
    EXPECT_EQ(clicks, 0);
}

TEST(NodeTest, DestroyIsDeferredDuringAFrameAndImmediateRemovesAtOnce) {
    enginetest::HeadlessConfig();
    App app(enginetest::HeadlessConfig());
    int detached = 0;
    Node* a = app.Root().CreateChild("A");
    // Only A carries the counter, so the expected count of 1 says nothing about B.
    a->AddComponent<Counter>()->detached = &detached;
    Node* b = app.Root().CreateChild("B");
    NodeRef refA(a), refB(b);

    struct Killer : ComponentOf<Killer> {
        Node* victim = nullptr;
        bool immediate = false;
        bool seenAfter = false;
        void Update(const FrameTime&) override {
            // Does nothing until the test sets a victim, and nothing again once that one has been
            // dealt with.
            if (!victim) return;
            if (immediate) victim->DestroyImmediate();
            else victim->Destroy();
            seenAfter = Owner()->Parent()->Find(victim->Name()) != nullptr;
            victim = nullptr;
        }
    };
    Node* k1 = app.Root().CreateChild("K1");
    auto* killer1 = k1->AddComponent<Killer>();
    killer1->victim = a;
    Node* k2 = app.Root().CreateChild("K2");
    auto* killer2 = k2->AddComponent<Killer>();
    killer2->victim = b;
    killer2->immediate = true;
    app.RunFrame();
    EXPECT_TRUE(killer1->seenAfter);   // deferred: still there during the frame
    EXPECT_FALSE(killer2->seenAfter);  // immediate: gone at once
    // Both references turn false by the end of the frame, whichever way the node was destroyed.
    EXPECT_FALSE(refA);
    EXPECT_FALSE(refB);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(app.Root().Find("A"), nullptr);
}

TEST(NodeTest, DestroyAllChildren) {
    auto root = Node::Create("Root");
    for (int i = 0; i < 5; ++i) root->CreateChild("C" + std::to_string(i));
    // No app is running and no frame follows, yet the count is zero straight away.
    root->DestroyAllChildren();
    EXPECT_EQ(root->ChildCount(), 0u);
}

TEST(NodeTest, RemoveComponentAtRunTime) {
    auto root = Node::Create("Root");
    int detached = 0;
    root->AddComponent<Counter>()->detached = &detached;
    EXPECT_TRUE(root->RemoveComponent<Counter>());
    // Removing a component by hand runs OnDetach too, with the node itself still alive. A second
    // removal finds nothing and returns false.
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(root->GetComponent<Counter>(), nullptr);
    EXPECT_FALSE(root->RemoveComponent<Counter>());
}

TEST(CanvasScalerTest, MatchesWidthOrHeight) {
    struct Case {
        Vec2 screen;
        // A match of 0 uses width / 1920, 1 uses height / 1080, and values between blend the
        // logarithms of both. For 3840 x 1080 at 0.5 these are log2(2) = 1 and log2(1) = 0, so the
        // scale is 2^0.5, about 1.414.
        float match;
        float expectScale;
        Vec2 expectLogical;
    };
    const Case cases[] = {
        {{1920, 1080}, 0, 1.0f, {1920, 1080}},
        {{960, 540}, 0, 0.5f, {1920, 1080}},
        // wider than the reference: fit the height
        {{2400, 1080}, 1, 1.0f, {2400, 1080}},
        // taller than the reference: fit the width
        {{1920, 1440}, 0, 1.0f, {1920, 1440}},
        {{1280, 960}, 0, 1280.0f / 1920.0f, {1920, 1440}},
        // half way in log space between 2 (width) and 1 (height)
        {{3840, 1080}, 0.5f, std::sqrt(2.0f), {3840 / std::sqrt(2.0f), 1080 / std::sqrt(2.0f)}},
    };
    for (const Case& c : cases) {
        CanvasScaler s;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ScaleFactor(c.screen), c.expectScale, 1e-4f);
        // The logical size is the screen divided by the scale: 1280 x 960 at 2/3 gives 1920 x
        // 1440.
        ExpectNear(s.LogicalSize(c.screen), c.expectLogical, 0.05f);
    }
}

TEST(CanvasScalerTest, RootCanvasMapsLayoutUnitsToScreen) {
    App app(enginetest::HeadlessConfig(960, 540));
    Node* n = app.Root().CreateChild("TopLeft");
    n->SetAnchors({0, 1}, {0, 1});
    n->SetPivot({0, 1});
    n->SetSizeDelta({200, 100});
    // Half-size screen: 200x100 layout units are 100x50 pixels at the top-left.
    Vec2 s0 = n->LocalToScreen(n->LocalRect().Min());
    Vec2 s1 = n->LocalToScreen(n->LocalRect().Max());
    // Min is the lower-left corner of the rect, as layout y points up, so it has the larger screen
    // y.
    ExpectNear(s0, {0, 50});
    ExpectNear(s1, {100, 0});
    // The inverse mapping: pixel (50, 25) is the middle of the 100 x 50 area on screen.
    ExpectNear(n->ScreenToLocal({50, 25}), n->LocalRect().Center());
}
