// The battle view: the battle field (BattleField, the simulation) on screen. It owns the layers (map,
// units, blood bars, numbers), the tower picture, the progress bar with the boss icons, one
// BattleUnitView per unit, the projectiles' pictures and the skill effects, and makes them from the
// field's events; after every step it shows the units as they are. It changes nothing in the battle.
//
// In the game its Update turns the engine's scaled frame time into whole steps of the field; the HUD
// built on top listens to the field's events (numbers, heroes entering with their god-skill, game
// over) and reads its public state. Pause: SetTimeScale(0); resume: SetTimeScale(gameSpeed). Once the
// battle is over the field stays frozen whatever the time scale (the result screen may run the clock
// for its level-up notice).
//
// Everything drawn that looks random (map decorations) draws from the field's cosmetic stream.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/BattleField.h"
#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {
class Image;
}  // namespace engine

class BattleEffectStepped;
class BattleUnitView;

class BattlePanel : public engine::Component, public BattleField {
public:
    static BattlePanel* insta;

    BattlePanel();
    ~BattlePanel() override;
    BattlePanel(const BattlePanel&) = delete;

    std::map<int, int> skillIdToSkillEffectIdDatas;
    struct BossIcon {
        const PreBattleUnitItem* boss = nullptr;
        engine::Node* icon = nullptr;
        bool dead = false;
    };
    std::vector<BossIcon> bossBattleUnitIconDict;
    // Load pictures and build drawable map tiles (off for fast headless tools; the battle is the same).
    bool drawArt = true;

    // ---- layers ----
    engine::Node* UnitLayer() const { return unitLayer_; }
    engine::Node* BloodLayer() const { return bloodLayer_; }
    engine::Node* NumberLayer() const { return numberLayer_; }
    engine::Node* MapLayer() const { return mapLayer_; }
    engine::Node* ProgressBar() const { return progressBar_; }
    // The field's size in layout units (the node's, which follows the canvas; canvasSize without one).
    engine::Vec2 FieldSize() const;

    // ---- scenery ----
    // A box in field units (origin in the middle, y up).
    struct SceneryRect {
        float x0, y0, x1, y1;
        bool Overlaps(const SceneryRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        bool Inside(float w, float h) const { return x0 >= -w / 2 && x1 <= w / 2 && y0 >= -h / 2 && y1 <= h / 2; }
    };
    // Where no scenery stands on a field of that size: the HUD, the tower, the lanes.
    std::vector<SceneryRect> SceneryBlockedRects(engine::Vec2 field) const;
    // The boxes of the scenery laid now.
    const std::vector<SceneryRect>& Scenery() const { return scenery_; }

    // The view of a unit on the field (null once it has left).
    BattleUnitView* ViewOf(const PreBattleUnitItem& unit) const;
    engine::Node* UnitViewNode(const PreBattleUnitItem& unit) const;
    // The picture node of a projectile in flight (null once it has ended).
    engine::Node* ProjectileNode(const PreBallistic& shot) const;

    // Whether skeletal data exists at an effect path (asked once per path).
    bool EffectDataExists(const std::string& path);
    // The frame pictures of an effect path, loaded once (empty when there are none, which is logged once).
    const std::vector<engine::TexturePtr>& EffectFrames(const std::string& path);

    void Step() override;
    void SetTimeScale(float scale) override;
    void DestoryAllBattleUnitItem() override;
    void ExitBattle() override;
    void Update(const engine::FrameTime& time) override;
    void OnAttach() override;
    void OnDetach() override;
    const char* TypeName() const override { return "BattlePanel"; }

    // A unit view went away (its node was destroyed).
    void ForgetView(BattleUnitView* view);
    // The effects moved on after each step.
    void RegisterEffect(BattleEffectStepped* effect);
    void UnregisterEffect(BattleEffectStepped* effect);

protected:
    void GenerateMap(int index) override;
    void OnBattleStarted() override;

private:
    void BuildLayers();
    // Lays the map's pictures over the field as it is now (again after a resize); takes no draw.
    void LayMapArt();
    void PlaceScenery(const engine::TexturePtr (&decorations)[10], engine::Vec2 field);
    void LoadSkillEffectMap();
    void SortDepth();
    void SyncViews();
    void OnUnitEntered(PreBattleUnitItem& unit);
    void OnUnitGone(PreBattleUnitItem& unit);
    void OnProjectileLaunched(PreBallistic& shot);
    void OnProjectileGone(PreBallistic& shot);
    void OnSkillEffect(SkillController& skill, const std::vector<PreBattleUnitItem*>& units);
    void OnSkillName(SkillController& skill);
    void OnGoldDropped(PreBattleUnitItem& unit, int amount);

    struct DecorationDraw {
        int which = 0, x = 0, y = 0;
    };
    int mapIndex_ = -1;
    std::vector<DecorationDraw> decorationDraws_;
    std::vector<SceneryRect> scenery_;
    engine::Vec2 laidFor_{};

    engine::Node* mapLayer_ = nullptr;
    engine::Node* unitLayer_ = nullptr;
    engine::Node* bloodLayer_ = nullptr;
    engine::Node* numberLayer_ = nullptr;
    engine::Node* progressBar_ = nullptr;
    engine::Image* progressFillImage_ = nullptr;
    engine::Node* towerNode_ = nullptr;
    engine::Image* towerImage_ = nullptr;
    engine::Image* towerBloodValue_ = nullptr;
    std::vector<BattleUnitView*> views_;  // in order of entry
    std::unordered_map<const PreBattleUnitItem*, BattleUnitView*> viewOf_;
    std::unordered_map<const PreBallistic*, engine::Node*> shotNodes_;
    std::vector<BattleEffectStepped*> effects_;
    bool effectsDirty_ = false;
    int steppingEffects_ = 0;
    std::int64_t lastDepthSortStep_ = -1;
    std::vector<std::pair<engine::Node*, double>> depthScratch_;
    std::map<std::string, bool> effectDataCache_;
    std::map<std::string, std::vector<engine::TexturePtr>> effectFrameCache_;
};
