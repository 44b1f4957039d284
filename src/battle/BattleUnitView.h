// How one unit of the battle simulation looks: its animated body, its blood bar (in the field's blood
// layer) and its buff flags. It reads the unit after every step and changes nothing in it.
#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class AnimationView;
class Image;
class Node;
}  // namespace engine

class BattlePanel;
class PreBattleUnitItem;

class BattleUnitView : public engine::ComponentOf<BattleUnitView> {
public:
    engine::AnimationView* skeletonView = nullptr;
    engine::Image* bloodValue = nullptr;
    engine::Node* bloodBar = nullptr;  // the bar object (parent of bloodValue), in the blood layer
    engine::Node* buffGridTransform = nullptr;

    // Builds the body, bar and flag row for the unit (once, when it enters the field).
    void Build(BattlePanel* panel, const PreBattleUnitItem* unit);
    // Shows the unit as it is after the step.
    void Sync();
    // Moves the body's animation on (the view's own copy of the unit's clock).
    void Advance(float dt);
    // The unit left the field: the bar goes with the view.
    void Remove();
    const PreBattleUnitItem* Unit() const { return unit_; }
    void OnDetach() override;
    const char* TypeName() const override { return "BattleUnitView"; }

private:
    void RefreshBuffFlags();

    BattlePanel* panel_ = nullptr;
    const PreBattleUnitItem* unit_ = nullptr;
    engine::Vec2 barOffset_{};
    std::uint64_t animationGeneration_ = 0;
    std::uint64_t buffRevision_ = 0;
    bool barShown_ = true;
};
