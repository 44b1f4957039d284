#include "battle/SkillController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/BattleEffects.h"
#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "battle/PreBattleUnitItem.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "rules/GameCore.h"

namespace {
const std::string kCast(GameDatas::ZhanJiSkillAnimationName);
const std::string kSkills(GameDatas::WuShenJiSkillAnimationName);
}  // namespace

SkillController::SkillController(int id, BattleUnitBase* owner) : skillId(id), battleUnitBase(owner) {
    skillData = GameDatas::skillDatas.find(id);
    PreBattleUnitItem* view = OwnerView();
    if (view && view->Panel()) lastUseSkillTime = view->Panel()->Now();
    if (!skillData) {
        engine::Log("技能数据缺失: " + std::to_string(id));
        return;
    }
    if (skillData->skillType == enSkillType::ZhanJi && view) {
        wuShenJiRoutine = view->StartUnitRoutine(AutoRoutine());
    }
}

PreBattleUnitItem* SkillController::OwnerView() const { return battleUnitBase ? battleUnitBase->battleUnitItem : nullptr; }

float SkillController::GetRemainderTime() const {
    if (!skillData) return 0.0f;
    PreBattleUnitItem* view = OwnerView();
    const double now = view && view->Panel() ? view->Panel()->Now() : 0.0;
    const double left = static_cast<double>(skillData->cd) - (now - lastUseSkillTime);
    return left > 0.0 ? static_cast<float>(left) : 0.0f;
}

void SkillController::AutoDoWuShenJiSkill(bool on) {
    if (on) {
        PreBattleUnitItem* view = OwnerView();
        if (view && skillData) wuShenJiRoutine = view->StartUnitRoutine(AutoRoutine());
    } else {
        wuShenJiRoutine.Stop();
    }
}

engine::Routine SkillController::AutoRoutine() {
    for (;;) {
        co_await engine::WaitSeconds(GetRemainderTime());
        DoUseSkill();
    }
}

void SkillController::DoUseSkill() {
    PreBattleUnitItem* view = OwnerView();
    if (!skillData || !view || view->IsDying()) return;
    ++castCount;
    isGenerateEffectOnce = false;
    isGenerateNameOnce = false;
    view->ChangeAnimation(skillData->skillType == enSkillType::ZhanJi ? kCast : kSkills, false, nullptr);
    if (skillData->duration >= 0.0f) {
        view->StartUnitRoutine(LastingCast());
    } else if (DoUseSkillToTarget()) {
        GenerateSkillEffectName();
    }
    lastUseSkillTime = view->Panel()->Now();
}

engine::Routine SkillController::LastingCast() {
    PreBattleUnitItem* view = OwnerView();
    const double start = view->Panel()->Now();
    float space = skillData->skillSpaceTime;
    while (view->Panel()->Now() - start + 1e-6 < static_cast<double>(skillData->duration)) {
        const bool applied = DoUseSkillToTarget();
        if (applied && !isGenerateNameOnce) GenerateSkillEffectName();
        if (view->IsDying()) co_return;
        if (space < 0.0f) space = 1.0f;
        co_await engine::WaitSeconds(space);
    }
}

bool SkillController::DoUseSkillToTarget() {
    PreBattleUnitItem* target = GetSkillTarget();
    if (!target) return false;
    const std::vector<PreBattleUnitItem*> units = GetSkillRangeBattleUnitItemList(target);
    if (units.empty()) return false;
    ++applicationCount;
    DoSkillResult(units);
    if (!isGenerateEffectOnce) {
        GenerateSkillEffect(units);
        isGenerateEffectOnce = true;
    }
    return true;
}

PreBattleUnitItem* SkillController::GetSkillTarget() const {
    PreBattleUnitItem* owner = OwnerView();
    if (!skillData || !owner) return nullptr;
    const BattleUnitList& enemies = *owner->enemyBattleUnitItemList;
    const BattleUnitList& mates = *owner->teammateBattleUnitItemList;
    auto pick = [](const BattleUnitList& list, auto value, bool most) -> PreBattleUnitItem* {
        PreBattleUnitItem* best = nullptr;
        double bestValue = 0;
        for (PreBattleUnitItem* u : list) {
            const double v = value(u);
            if (!best || (most ? v > bestValue : v < bestValue)) {
                best = u;
                bestValue = v;
            }
        }
        return best;
    };
    auto blood = [](PreBattleUnitItem* u) { return static_cast<double>(u->battleUnitBase->currentBlood); };
    auto distance = [owner](PreBattleUnitItem* u) { return static_cast<double>(owner->CentreDistance(*u)); };
    auto attack = [](PreBattleUnitItem* u) { return static_cast<double>(u->battleUnitBase->GetBattleUnitAttack()); };
    auto lost = [](PreBattleUnitItem* u) {
        BattleUnitBase& b = *u->battleUnitBase;
        const int max = b.GetBattleUnitMaxBlood();
        return static_cast<double>(max - b.currentBlood);
    };
    auto lostRate = [](PreBattleUnitItem* u) {
        BattleUnitBase& b = *u->battleUnitBase;
        const int max = b.GetBattleUnitMaxBlood();
        return static_cast<double>(static_cast<float>(max - b.currentBlood) / static_cast<float>(max));
    };
    switch (skillData->targetType) {
        case enSkillTargetType::MinBloodEnemy: return pick(enemies, blood, false);
        case enSkillTargetType::MaxBloodEnemy: return pick(enemies, blood, true);
        case enSkillTargetType::MinDistanceEnemy: return pick(enemies, distance, false);
        case enSkillTargetType::MaxDistanceEnemy: return pick(enemies, distance, true);
        case enSkillTargetType::MaxAttackEnemy: return pick(enemies, attack, true);
        case enSkillTargetType::MinAttackEnemy: return pick(enemies, attack, false);
        case enSkillTargetType::Self: return owner;
        case enSkillTargetType::MaxLoseBloodValueTeammate: return pick(mates, lost, true);
        case enSkillTargetType::MaxLoseBloodRateTeammate: return pick(mates, lostRate, true);
    }
    return nullptr;
}

std::vector<PreBattleUnitItem*> SkillController::GetSkillRangeBattleUnitItemList(PreBattleUnitItem* t) const {
    std::vector<PreBattleUnitItem*> out;
    PreBattleUnitItem* owner = OwnerView();
    if (!skillData || !owner || !t) return out;
    const float r = skillData->rangeValue;
    const BattleUnitList& mates = *owner->teammateBattleUnitItemList;
    const BattleUnitList& enemies = *owner->enemyBattleUnitItemList;
    auto circle = [&](const BattleUnitList& side) {
        if (r == 1.0f) {
            out.push_back(t);
            return;
        }
        for (PreBattleUnitItem* u : side) {
            if (u->CentreDistance(*t) <= r) out.push_back(u);
        }
    };
    auto bandY = [&](const BattleUnitList& side) {
        const float y = t->Position().y;
        for (PreBattleUnitItem* u : side) {
            const float uy = u->Position().y;
            if (y - r / 2 < uy && uy < y + r / 2) out.push_back(u);
        }
    };
    auto bandX = [&](const BattleUnitList& side) {
        const float x = t->Position().x;
        for (PreBattleUnitItem* u : side) {
            const float ux = u->Position().x;
            if (x - r / 2 < ux && ux < x + r / 2) out.push_back(u);
        }
    };
    switch (skillData->rangeType) {
        case enSkillRangeType::TargetCircularTeammate: circle(mates); break;
        case enSkillRangeType::TargetCircularEnemy: circle(enemies); break;
        case enSkillRangeType::AxisXTeammate: bandY(mates); break;
        case enSkillRangeType::AxisXEnemy: bandY(enemies); break;
        case enSkillRangeType::AxisYTeammate: bandX(mates); break;
        case enSkillRangeType::AxisYEnemy: bandX(enemies); break;
    }
    return out;
}

float SkillController::GetSkillResultValue(PreBattleUnitItem* u) const {
    PreBattleUnitItem* ownerView = OwnerView();
    if (!skillData || !ownerView) return 0.0f;
    BattleUnitBase& owner = *battleUnitBase;
    const float k = skillData->skillValue;
    const BattleUnitList& mates = *ownerView->teammateBattleUnitItemList;
    auto sum = [&](bool liveOnly, auto value) {
        int total = 0;
        for (PreBattleUnitItem* m : mates) {
            if (liveOnly && m->battleUnitBase->currentBlood == 0) continue;
            total += value(*m->battleUnitBase);
        }
        return total;
    };
    auto lost = [](BattleUnitBase& b) {
        const int max = b.GetBattleUnitMaxBlood();
        return max - b.currentBlood;
    };
    auto attack = [](BattleUnitBase& b) { return b.GetBattleUnitAttack(); };
    auto maxBlood = [](BattleUnitBase& b) { return b.GetBattleUnitMaxBlood(); };
    BattleUnitBase& target = *u->battleUnitBase;
    switch (skillData->valueGetType) {
        case enSkillValueGetType::NULL_: return k;
        case enSkillValueGetType::SelfAttack: return k * static_cast<float>(owner.GetBattleUnitAttack());
        case enSkillValueGetType::SelfMaxBlood: return k * static_cast<float>(owner.GetBattleUnitMaxBlood());
        case enSkillValueGetType::SelfLoseBlood: return k * static_cast<float>(lost(owner));
        case enSkillValueGetType::TargetAttack: return k * static_cast<float>(target.GetBattleUnitAttack());
        case enSkillValueGetType::TargetMaxBlood: return k * static_cast<float>(target.GetBattleUnitMaxBlood());
        case enSkillValueGetType::TargetLoseBlood: return k * static_cast<float>(lost(target));
        case enSkillValueGetType::AllLiveTeammateLoseBlood: return k * static_cast<float>(sum(true, lost));
        case enSkillValueGetType::AllBattleTeammateLoseBlood: return k * static_cast<float>(sum(false, lost));
        case enSkillValueGetType::AllLiveTeammateAttack: return k * static_cast<float>(sum(true, attack));
        case enSkillValueGetType::AllBattleTeammateAttack: return k * static_cast<float>(sum(false, attack));
        case enSkillValueGetType::AllLiveTeammateMaxBlood: return k * static_cast<float>(sum(true, maxBlood));
        case enSkillValueGetType::AllBattleTeammateMaxBlood: return k * static_cast<float>(sum(false, maxBlood));
    }
    return 0.0f;
}

void SkillController::DoSkillResult(const std::vector<PreBattleUnitItem*>& units) {
    PreBattleUnitItem* ownerView = OwnerView();
    if (!skillData || !ownerView) return;
    BattlePanel* panel = ownerView->Panel();
    const OrderedMap<enTalentGainType, float>& gains = panel->AssistTalentGain();
    auto gain = [&](enTalentGainType t) -> const float* { return gains.find(t); };
    const std::string label = battleUnitBase->GetBattleUnitName() + "-" + skillData->skillName;
    for (PreBattleUnitItem* u : units) {
        float v = GetSkillResultValue(u);
        const bool targetIsHero = u->battleUnitBase->isHero();
        switch (skillData->resultType) {
            case enSkillResultType::Damage:
                panel->PlaySound(enSoundType::Jn_shj);
                ownerView->DoAttack(u, label, BattleTruncate(v));
                break;
            case enSkillResultType::Cure: {
                if (targetIsHero) {
                    if (const float* g = gain(enTalentGainType::SelfCure)) v += v * *g;
                } else if (const float* g = gain(enTalentGainType::EnemyCure)) {
                    const float off = v * *g;
                    v -= off;
                    engine::Log("如果玩家天赋中包含“敌方治疗减成”天赋，则敌人执行治疗减成" + std::to_string(off));
                }
                panel->PlaySound(enSoundType::Jn_zl);
                const int before = u->battleUnitBase->currentBlood;
                u->DoBeCured(BattleTruncate(v));
                if (u->battleUnitBase->currentBlood > before) ownerView->Stats().healing += u->battleUnitBase->currentBlood - before;
                break;
            }
            case enSkillResultType::Buff: {
                const bool helps = GameCore::IsBuffOrDebuff(skillId);
                if (targetIsHero) {
                    if (const float* g = gain(enTalentGainType::SelfBuff); g && helps) v += v * *g;
                    if (const float* g = gain(enTalentGainType::SelfDebuff); g && !helps) v += v * *g;
                } else {
                    if (const float* g = gain(enTalentGainType::EnemyBuff); g && helps) v -= v * *g;
                    if (const float* g = gain(enTalentGainType::EnemyDebuff); g && !helps) v -= v * *g;
                }
                panel->PlaySound(enSoundType::Jn_buff);
                auto buff = BuffController::Create(v, skillData->duration, skillData->buffType, u);
                u->battleUnitBase->AddBuff(buff);
                break;
            }
        }
    }
}

int SkillController::ManualCast() {
    PreBattleUnitItem* view = OwnerView();
    if (!skillData || !view || !battleUnitBase->isAlive() || view->IsDying()) return -1;
    if (GetRemainderTime() > 0.0f) return -2;
    view->ChangeAnimation(kSkills, false, [view] { view->ChangeAnimation(std::string(GameDatas::IdleAnimationName), false, nullptr); });
    DoUseSkill();
    lastUseSkillTime = view->Panel()->Now();
    return 0;
}

// ---- decoration ----

void SkillController::GenerateSkillEffect(const std::vector<PreBattleUnitItem*>& units) {
    PreBattleUnitItem* caster = OwnerView();
    if (!skillData || !caster) return;
    BattlePanel* panel = caster->Panel();
    if (!panel->drawArt || !panel->UnitLayer()) return;
    const auto it = panel->skillIdToSkillEffectIdDatas.find(skillId);
    if (it == panel->skillIdToSkillEffectIdDatas.end()) return;
    const std::string path = "Aminations/SkillEffectAnimations/" + std::to_string(it->second);
    const bool negative = skillData->duration < 0.0f || skillData->skillSpaceTime < 0.0f;
    const float lifetime = negative ? 1.0f : skillData->duration;
    const bool isEnemy = battleUnitBase->isEnemy();
    const engine::Color colour = skillData->resultType == enSkillResultType::Damage ? engine::Color::FromRGBA(0xFF7A3CFF)
                                 : skillData->resultType == enSkillResultType::Cure ? engine::Color::FromRGBA(0x6CFF9AFF)
                                                                                  : engine::Color::FromRGBA(0x9EE6FFFF);
    const bool hasData = panel->EffectDataExists(path);
    // Without skeletal data the effect is the frame pictures under the path; without those either, the
    // built-in burst stands in (the missing art is logged once per path).
    const std::vector<engine::TexturePtr>* frames = hasData ? nullptr : &panel->EffectFrames(path);
    for (PreBattleUnitItem* u : units) {
        engine::Node* node = panel->UnitLayer()->CreateChild("SkillEffect");
        node->SetSize({120, 120});
        node->SetPivot({0.5f, 0.0f});
        engine::AnimationView* view = nullptr;
        if (frames && !frames->empty()) {
            auto* img = node->AddComponent<engine::Image>();
            img->raycastTarget = false;
            auto* anim = node->AddComponent<AnimationController>();
            anim->image = img;
            anim->spriteList = *frames;
            anim->isOverDestory = false;
            anim->JoinBattle(panel);
            anim->PlayAnimation(nullptr);
        } else {
            view = node->AddComponent<engine::AnimationView>();
            view->SetTimeScale(0.0f);
            if (!hasData || !view->SetData(path)) view->UseDefaultEffect(colour);
            view->Play("skills_" + std::to_string(it->second), true);
        }
        if (isEnemy) node->SetLocalScale({-1, 1});
        auto* effect = node->AddComponent<PreSkillEffecBase>();
        effect->preSkillEffectGo = node;
        if (view) effect->AttachView(view);
        if (skillData->resultType == enSkillResultType::Damage) {
            effect->SetTargetBattleUnitItemListAndMove(panel, caster, u, lifetime);
        } else {
            effect->SetTargetBattleUnitItemList(panel, u, lifetime);
        }
    }
}

void SkillController::GenerateSkillEffectName() {
    isGenerateNameOnce = true;
    PreBattleUnitItem* caster = OwnerView();
    if (!skillData || !caster) return;
    BattlePanel* panel = caster->Panel();
    if (!panel->drawArt || !panel->NumberLayer()) return;
    const std::string path = "BattlePanel/SkillEffectNameImages/" + std::to_string(skillId);
    engine::TexturePtr picture = engine::Resources::LoadPicture(path);
    if (!picture) {
        engine::Log("技能特效名字资源加载失败: 无法找到名为 '" + path + "' 的Sprite资源");
        return;
    }
    engine::Node* node = panel->NumberLayer()->CreateChild("SkillEffectName");
    auto* img = node->AddComponent<engine::Image>();
    img->raycastTarget = false;
    img->SetTexture(picture, path);
    img->SetNativeSize();
    float height = 170.0f;
    if (battleUnitBase->isEnemy()) {
        const auto& inc = BattlePanel::enemyItemIncreaseHeightDict();
        const auto found = inc.find(std::to_string(battleUnitBase->GetBattleUnitId()));
        if (found != inc.end()) height += static_cast<float>(found->second);
    }
    auto* effect = node->AddComponent<PreSkillEffecBase>();
    effect->preSkillEffectGo = node;
    effect->SetTargetBattleUnitItem(panel, caster, height, 300.0f);
}
