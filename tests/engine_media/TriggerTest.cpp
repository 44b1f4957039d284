/*
 * Exercises a world of trigger shapes that reports when two shapes start and stop touching. Each
 * test moves or changes nodes, calls Step, and compares a log that the shapes' listeners fill, so
 * both the events and their order are checked. Shapes belong to nodes but are registered with the
 * world, so destroying, hiding or cloning a node must change what the world sees. One test skips
 * the stepping and checks bounds and contact geometry directly.
 */
#include "engine/media/Trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"

namespace {

using engine::Node;
using engine::TriggerShape;
using engine::TriggerWorld;
using engine::Vec2;

// Single bits, so that a mask can combine several layers.
constexpr std::uint32_t kUnits = 1u, kProjectiles = 2u;

// The world is declared before the root, so it is destroyed after the nodes; their shapes hold a
// pointer to it and leave it when they go.
struct Scene {
    TriggerWorld world;
    std::unique_ptr<Node> root = Node::Create("Field");
    std::vector<std::string> log;

    TriggerShape* AddCircle(const std::string& name, Vec2 at, float r, std::uint32_t layer, std::uint32_t mask) {
        Node* n = root->CreateChild(name);
        n->SetLocalPosition(at);
        auto* s = n->AddComponent<TriggerShape>(&world);
        s->radius = r;
        s->layer = layer;
        s->mask = mask;
        // The listeners keep a pointer to this scene, so it must not be moved or copied, and they
        // copy the name because the parameter is a reference. ">" marks an entry and "<" an exit,
        // with the listening shape on the left.
        s->OnEntered().AddListener([this, name](TriggerShape& other) { log.push_back(name + ">" + other.GetNode().Name()); });
        s->OnExited().AddListener([this, name](TriggerShape& other) { log.push_back(name + "<" + other.GetNode().Name()); });
        return s;
    }
};

TEST(Trigger, EnteredOncePerEntryAndExitedWhenParting) {
    Scene s;
    s.AddCircle("hero", {0, 0}, 30, kUnits, kProjectiles);
    TriggerShape* arrow = s.AddCircle("arrow", {-200, 0}, 5, kProjectiles, kUnits);
    // The radii add up to 35, so contact lasts from x = -30 to x = 30. Seven steps in a row touch,
    // yet one entry and one exit per shape are expected.
    for (int x = -200; x <= 200; x += 10) {  // flies through the hero
        arrow->GetNode().SetLocalPosition(Vec2(static_cast<float>(x), 0));
        s.world.Step();
    }
    EXPECT_EQ(s.log, (std::vector<std::string>{"hero>arrow", "arrow>hero", "hero<arrow", "arrow<hero"}));
    s.log.clear();
    arrow->GetNode().SetLocalPosition(Vec2(10, 0));  // and back in: a second entry
    s.world.Step();
    s.world.Step();
    EXPECT_EQ(s.log, (std::vector<std::string>{"hero>arrow", "arrow>hero"}));
}

TEST(Trigger, LayersKeepProjectilesToUnits) {
    Scene s;
    // All four circles overlap, so the layers and masks alone decide which pairs are reported.
    s.AddCircle("hero", {0, 0}, 30, kUnits, kProjectiles);
    s.AddCircle("enemy", {10, 0}, 30, kUnits, kProjectiles);
    s.AddCircle("arrow", {5, 0}, 5, kProjectiles, kUnits);
    s.AddCircle("bolt", {6, 0}, 5, kProjectiles, kUnits);
    s.world.Step();
    // Units never meet units, projectiles never meet projectiles; pairs in creation order.
    EXPECT_EQ(s.log, (std::vector<std::string>{"hero>arrow", "arrow>hero", "hero>bolt", "bolt>hero", "enemy>arrow",
                                               "arrow>enemy", "enemy>bolt", "bolt>enemy"}));
}

TEST(Trigger, BoxesCirclesAndWorldTransforms) {
    Scene s;
    Node* unitNode = s.root->CreateChild("unit");
    unitNode->SetLocalPosition(Vec2(100, 0));
    unitNode->SetLocalScale({-2, 2});  // a mirrored, enlarged boss
    auto* box = unitNode->AddComponent<TriggerShape>(&s.world);
    box->kind = TriggerShape::Kind::Box;
    box->size = {40, 100};
    box->offset = {0, 50};  // the box stands on the unit's feet
    // Scale 2 lifts the offset to (0, 100), putting the centre at (100, 100), and grows the size
    // to 80 by 200. The left edge is therefore 100 - 40 = 60, and the negative x scale must not
    // turn the width negative.
    const auto b = box->WorldBounds();
    EXPECT_FLOAT_EQ(b.x, 60.0f);
    EXPECT_FLOAT_EQ(b.w, 80.0f);
    EXPECT_FLOAT_EQ(b.y, 0.0f);
    EXPECT_FLOAT_EQ(b.h, 200.0f);
    // The box ends at x = 140, so the centre is 5 away, within the radius of 6.
    TriggerShape* probe = s.AddCircle("probe", {145, 190}, 6, ~0u, ~0u);
    EXPECT_TRUE(probe->Touches(*box));
    probe->GetNode().SetLocalPosition(Vec2(150, 205));
    EXPECT_FALSE(probe->Touches(*box));  // beyond the corner
    // Measured to the corner (140, 200), this centre is about 5.7 away and touches, while the
    // previous one was about 11.2 away.
    probe->GetNode().SetLocalPosition(Vec2(144, 204));
    EXPECT_TRUE(probe->Touches(*box));
}

TEST(Trigger, ShapesRemovedByAListenerGetNoMoreCalls) {
    Scene s;
    TriggerShape* hero = s.AddCircle("hero", {0, 0}, 30, kUnits, kProjectiles);
    TriggerShape* arrow = s.AddCircle("arrow", {0, 0}, 5, kProjectiles, kUnits);
    // The first to hear of the hit destroys the arrow at once.
    hero->OnEntered().AddListener([&](TriggerShape& other) { other.GetNode().DestroyImmediate(); });
    s.world.Step();
    // AddCircle attached the logging listener first, so the hero's entry is recorded before the
    // arrow is destroyed. The broken contact produces no exit event, neither now nor in the next
    // step.
    EXPECT_EQ(s.log, (std::vector<std::string>{"hero>arrow"}));  // the arrow's own listener never ran
    EXPECT_EQ(s.world.ShapeCount(), 1u);
    EXPECT_EQ(s.world.ContactCount(), 0u);
    s.world.Step();
    EXPECT_EQ(s.log.size(), 1u);
    (void)arrow;
    Node::FlushDestroyed();
}

TEST(Trigger, HiddenOrDisabledShapesDoNotTouch) {
    Scene s;
    TriggerShape* hero = s.AddCircle("hero", {0, 0}, 30, kUnits, kProjectiles);
    TriggerShape* arrow = s.AddCircle("arrow", {0, 0}, 5, kProjectiles, kUnits);
    arrow->GetNode().SetActive(false);
    s.world.Step();
    EXPECT_TRUE(s.log.empty());
    arrow->GetNode().SetActive(true);
    s.world.Step();
    EXPECT_TRUE(s.world.AreTouching(*hero, *arrow));
    // Disabling counts as parting: the next step sends exits to both sides, the disabled hero
    // included.
    hero->SetEnabled(false);
    s.world.Step();
    EXPECT_FALSE(s.world.AreTouching(*hero, *arrow));
    EXPECT_EQ(s.log, (std::vector<std::string>{"hero>arrow", "arrow>hero", "hero<arrow", "arrow<hero"}));
}

TEST(Trigger, ClonedShapesJoinTheWorldAsNewShapes) {
    Scene s;
    TriggerShape* hero = s.AddCircle("hero", {0, 0}, 30, kUnits, kProjectiles);
    auto copy = hero->GetNode().Clone();
    Node* clone = s.root->AddChild(std::move(copy));
    auto* shape = clone->GetComponent<TriggerShape>();
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape->Id(), 0u);
    EXPECT_NE(shape->Id(), hero->Id());
    // Listeners are not cloned; a copied one would go on logging under the original's name.
    EXPECT_EQ(shape->OnEntered().ListenerCount(), 0u);
    EXPECT_EQ(s.world.ShapeCount(), 2u);
    // Dropping the tree must unregister both shapes while the world is still alive.
    s.root.reset();
    EXPECT_EQ(s.world.ShapeCount(), 0u);
}

}  // namespace
