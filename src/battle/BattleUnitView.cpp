/*
 * Draws one battle unit. Build creates the body and the blood bar, and Sync then copies the unit's
 * place, facing, animation, blood and buffs into those nodes. Sync remembers the last animation
 * generation and buff revision it saw, so an unchanged unit restarts no animation and rebuilds no
 * flags. The body's time scale is 0, so its animation moves when Advance is called. The bar can
 * hang in the panel's blood layer instead of under this node, so Remove destroys it separately,
 * and OnDetach makes the panel forget the view.
 */
#include "battle/BattleUnitView.h"

#include <algorithm>
#include <cmath>

#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "battle/UnitLooks.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"

// The unit needs its battleUnitBase by now: the body, the bar's colour and its first visibility
// are read from it.
void BattleUnitView::Build(BattlePanel* panel, const PreBattleUnitItem* unit) {
    panel_ = panel;
    unit_ = unit;
    engine::Node& self = GetNode();
    self.SetSize({60, 150});
    self.SetPivot({0.5f, 0.0f});
    engine::Node* body = self.CreateChild("BattleUnitAnimation");
    body->SetSize({60, 150});
    body->SetPivot({0.5f, 0.0f});
    skeletonView = body->AddComponent<engine::AnimationView>();
    skeletonView->SetTimeScale(0.0f);  // the field moves animation time in its own steps

    engine::Node* layer = panel->BloodLayer() ? panel->BloodLayer() : &self;
    bloodBar = layer->CreateChild("BloodBar");
    bloodBar->SetSize({104, 12});
    auto* bg = bloodBar->AddComponent<engine::Image>();
    bg->color = engine::Color::FromRGBA(0x141B28E6);
    bg->raycastTarget = false;
    engine::Node* fill = bloodBar->CreateChild("BloodValue");
    fill->SetSize({100, 8});
    bloodValue = fill->AddComponent<engine::Image>();
    bloodValue->fillMethod = engine::FillMethod::Horizontal;
    bloodValue->raycastTarget = false;
    // Without art the grid pointer stays null, and RefreshBuffFlags then returns at once.
    if (panel->drawArt) {
        buffGridTransform = bloodBar->CreateChild("BuffGrid");
        buffGridTransform->SetAnchoredPosition({0, 18});
    }

    // Body: the unit's animation data when it has some, else the built-in figure in its colours.
    const BattleUnitBase& base = *unit->battleUnitBase;
    // A path that SetData refuses ends in the built-in figure too, just like an empty one.
    const bool hasData = !unit->SkeletonDataPath().empty() && skeletonView->SetData(unit->SkeletonDataPath());
    if (!hasData) {
        engine::FigureAppearance look;
        const auto id = static_cast<std::uint32_t>(base.GetBattleUnitId());
        if (base.isHero()) {
            look = unitlooks::HeroLook(static_cast<int>(id), base.GetBattleUnitType());
        } else {
            look.primary = engine::Color::FromRGBA(id % 2 ? 0x8A2E3AFF : 0x5A3A6EFF);
            look.secondary = engine::Color::FromRGBA(0x2A1E28FF);
            look.accent = engine::Color::FromRGBA(0xC0392BFF);
            look.metal = engine::Color::FromRGBA(0x6E7680FF);
            look.skin = engine::Color::FromRGBA(0x9FB5A0FF);
            look.glow = engine::Color::FromRGBA(0xFF6A4AFF);
            look.weapon =
                base.GetBattleUnitType() == enBattleUnitType::Long ? engine::WeaponKind::Bow : engine::WeaponKind::Axe;
            // The same 1.8 that PreBattleUnitItem::SetData uses for the figure's height, so the
            // drawn boss and its contact body agree.
            if (static_cast<const EnemyBattleUnitController&>(base).isEnemyBoss()) look.size = 1.8f;
        }
        skeletonView->SetAppearance(look);
    }

    // Blood bar: above the figure, plus the per-figure extra height; enemies show theirs once hit.
    const std::string& dataPath = unit->SkeletonDataPath();
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    // "a/b/7" gives "7".
    const std::string dataName = hasData ? dataPath.substr(dataPath.rfind('/') + 1) : std::string("2");
    const auto& inc = BattleField::enemyItemIncreaseHeightDict();
    const auto it = inc.find(dataName);
    const float extra = 50.0f + (it != inc.end() ? static_cast<float>(it->second) : 0.0f);
    const float figureTop = skeletonView->FigureHeight() * unit->BodyScale();
    // A figure top of 150 and a dictionary entry of 20 give 150 + 70 - 20 = 200 above the foot.
    barOffset_ = {0.0f, figureTop + extra - 20.0f};
    if (base.isEnemy()) {
        if (static_cast<const EnemyBattleUnitController&>(base).isEnemyBoss()) bloodBar->SetLocalScale({2.5f, 2.5f});
        // Heroes keep barShown_ true, so the reveal in Sync concerns enemies alone.
        bloodBar->SetActive(false);
        barShown_ = false;
    }
    if (panel->drawArt) {
        bloodValue->SetPicture(base.isEnemy() ? "BattlePanel/EnemyBattleUnitBloodValue"
                                              : "BattlePanel/HeroBattleUnitBloodValue");
    }
    bloodValue->color = base.GetBloodColor();
    Sync();
}

// Does nothing before Build or after Remove, when unit_ is null.
void BattleUnitView::Sync() {
    if (!unit_ || GetNode().IsDestroyed()) return;
    const engine::Vec3 p = unit_->Position();
    GetNode().SetAnchoredPosition({p.x, p.y});
    GetNode().SetZ(p.z);
    const float s = std::abs(unit_->BodyScale());
    // The scale's sign is dropped first, so facing alone decides the mirroring: scale 0.5 facing
    // left gives (-0.5, 0.5).
    skeletonView->GetNode().SetLocalScale({unit_->Facing() > 0 ? s : -s, s});
    const UnitAnimation& anim = unit_->Animation();
    if (anim.Generation() != animationGeneration_) {
        animationGeneration_ = anim.Generation();
        skeletonView->Play(anim.Current(), anim.Loop());
    }
    if (bloodBar) {
        // The bar keeps its offset from a living unit (it stays where it was while the unit dies).
        if (!unit_->IsDying()) bloodBar->SetAnchoredPosition({p.x + barOffset_.x, p.y + barOffset_.y});
        if (!barShown_ && unit_->HasBeenHit()) {
            barShown_ = true;
            bloodBar->SetActive(true);
        }
        bloodValue->SetFillAmount(unit_->BloodShare());
    }
    if (unit_->BuffRevision() != buffRevision_) {
        buffRevision_ = unit_->BuffRevision();
        RefreshBuffFlags();
    }
}

void BattleUnitView::Advance(float dt) {
    if (skeletonView && !GetNode().IsDestroyed()) skeletonView->Advance(dt);
}

// unit_ is cleared before the node is destroyed, so a late Sync finds nothing to read.
void BattleUnitView::Remove() {
    if (bloodBar) {
        bloodBar->Destroy();
        bloodBar = nullptr;
    }
    unit_ = nullptr;
    GetNode().Destroy();
}

void BattleUnitView::OnDetach() {
    if (panel_) panel_->ForgetView(this);
    panel_ = nullptr;
}

void BattleUnitView::RefreshBuffFlags() {
    if (!buffGridTransform || !unit_) return;
    buffGridTransform->DestroyAllChildren();
    const auto& buffs = unit_->buffDict;
    // Centres the row on the bar: with a width of 20 and three buff types the flags sit at -24, 0
    // and 24. An empty dictionary just leaves the row cleared, as the loop never uses x.
    float x = -static_cast<float>(buffs.size() - 1) * (PreBattleUnitItem::buffWidth + 4) * 0.5f;
    for (const auto& [type, list] : buffs) {
        engine::Node* flag = buffGridTransform->CreateChild("BuffFlg");
        flag->SetSize(
            {static_cast<float>(PreBattleUnitItem::buffWidth), static_cast<float>(PreBattleUnitItem::buffHeight)});
        flag->SetAnchoredPosition({x, 0});
        engine::Node* pic = flag->CreateChild("BuffImage");
        pic->SetSize(
            {static_cast<float>(PreBattleUnitItem::buffWidth), static_cast<float>(PreBattleUnitItem::buffHeight)});
        auto* img = pic->AddComponent<engine::Image>();
        img->raycastTarget = false;
        // Pictures are named by the enum's number, so renumbering enBuffType changes which picture
        // a buff shows.
        img->SetPicture("BuffImages/" + std::to_string(static_cast<int>(type)));
        x += PreBattleUnitItem::buffWidth + 4;
    }
}
