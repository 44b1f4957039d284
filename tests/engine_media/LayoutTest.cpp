/*
 * Builds a unit from layout JSON and checks that the media components arrive with the properties
 * written there. Registration has to come first because the loader creates components from their
 * type names. The second half clones the unit and watches the shape count of the shared default
 * trigger world, which must return to zero when both trees are gone.
 */
#include <gtest/gtest.h>

#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/media/Trigger.h"

namespace {

TEST(MediaLayout, ComponentsComeFromLayoutFiles) {
    engine::RegisterMediaComponents();
    engine::RegisterMediaComponents();  // twice is harmless
    for (const char* type : {"AnimationView", "FrameAnimation", "TriggerShape"}) {
        EXPECT_TRUE(engine::ComponentRegistry::IsRegistered(type)) << type;
    }
    auto root = engine::Node::Create("Root");
    const char* json = R"({
      "name": "Unit",
      "children": [
        {"name": "BattleUnitAnimation", "scale": [-1, 1],
         "components": [{"type": "AnimationView", "animation": "move", "loop": true, "weapon": "bow",
                         "primary": "#3FA56A", "size": 1.5}]},
        {"name": "Body", "components": [{"type": "TriggerShape", "shape": "box", "size": [60, 150],
                                          "offset": [0, 75], "layer": 1, "mask": 2}]},
        {"name": "Effect", "components": [{"type": "FrameAnimation", "fps": 12, "loop": false}]}
      ]
    })";
    // The new unit hangs under root, so this plain pointer and the component pointers taken from
    // it are valid only until root is released.
    engine::Node* unit = engine::LayoutLoader::InstantiateText(json, root.get(), "unit test");
    ASSERT_NE(unit, nullptr);
    auto* view = unit->Find("BattleUnitAnimation")->GetComponent<engine::AnimationView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->CurrentAnimation(), "move");
    EXPECT_TRUE(view->Loop());
    EXPECT_EQ(view->Appearance().weapon, engine::WeaponKind::Bow);
    EXPECT_FLOAT_EQ(view->Appearance().size, 1.5f);
    EXPECT_LT(unit->Find("BattleUnitAnimation")->LocalScale().x, 0.0f);  // faces left

    auto* body = unit->Find("Body")->GetComponent<engine::TriggerShape>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->kind, engine::TriggerShape::Kind::Box);
    // Layer and mask have different values in the JSON, so mixing them up would show here.
    EXPECT_EQ(body->mask, 2u);
    // Id 0 marks a shape that is in no world.
    EXPECT_NE(body->Id(), 0u);  // joined the default world

    auto* frames = unit->Find("Effect")->GetComponent<engine::FrameAnimation>();
    ASSERT_NE(frames, nullptr);
    EXPECT_FLOAT_EQ(frames->framesPerSecond, 12.0f);
    EXPECT_FALSE(frames->loop);

    // A clone of the unit template is a unit of its own.
    auto copy = unit->Clone();
    auto* copyView = copy->Find("BattleUnitAnimation")->GetComponent<engine::AnimationView>();
    ASSERT_NE(copyView, nullptr);
    EXPECT_EQ(copyView->CurrentAnimation(), "move");
    // The template's shape and its clone's are both registered, so cloning must join the world
    // again and not reuse the first shape's id.
    EXPECT_EQ(engine::TriggerWorld::Default().ShapeCount(), 2u);
    copy.reset();
    // Destroying a tree takes its shapes out of the world. The zero below also relies on no other
    // test leaving shapes in this shared world.
    root.reset();
    EXPECT_EQ(engine::TriggerWorld::Default().ShapeCount(), 0u);
}

}  // namespace
