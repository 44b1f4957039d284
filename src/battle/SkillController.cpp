/*
 * Runs one skill of a battle unit: it waits out the cooldown, picks a target, gathers the units in
 * range of it, and damages, heals or buffs them. A cast goes through DoUseSkill, from AutoRoutine
 * or ManualCast, and either applies once or starts LastingCast, which repeats. DoUseSkillToTarget
 * is one application: target, range list, results, then the effect event. The casting paths share
 * lastUseSkillTime, from which the cooldown is counted, and two flags that limit effect and name
 * to once per cast. The routines belong to the unit, so they stop when it dies or leaves the
 * field.
 */
#include "battle/SkillController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/BattleField.h"
#include "battle/BattleUnitBase.h"
#include "battle/BuffController.h"
#include "battle/PreBattleUnitItem.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "rules/GameCore.h"

namespace {
const std::string kCast(GameDatas::ZhanJiSkillAnimationName);
const std::string kSkills(GameDatas::WuShenJiSkillAnimationName);
}  // namespace

SkillController::SkillController(int id, BattleUnitBase* owner) : skillId(id), battleUnitBase(owner) {
    skillData = GameDatas::skillDatas.find(id);
    PreBattleUnitItem* unit = OwnerUnit();
    // The cooldown counts from creation, so the first cast waits a full one instead of firing at
    // once.
    if (unit && unit->Panel()) lastUseSkillTime = unit->Panel()->Now();
    if (!skillData) {
        engine::Log("技能表中没有这个技能，它不会施放: " + std::to_string(id));
        return;
    }
    // ZhanJi skills cast by themselves from here on; other types wait for
    // AutoDoWuShenJiSkill(true) or ManualCast. The start comes last because AutoRoutine needs
    // skillData and lastUseSkillTime.
    if (skillData->skillType == enSkillType::ZhanJi && unit) {
        wuShenJiRoutine = unit->StartUnitRoutine(AutoRoutine());
    }
}

// Null when either link is missing, so a non-null result also proves battleUnitBase is set;
// ManualCast and GetSkillResultValue rely on that.
PreBattleUnitItem* SkillController::OwnerUnit() const { return battleUnitBase ? battleUnitBase->battleUnitItem : nullptr; }

// Seconds until the skill is ready, never negative. With a cd of 8, a last cast at 10 and the
// clock at 13, it gives 8 - (13 - 10) = 5; from 18 on it gives 0. Without skill data it is 0 too,
// so callers check skillData themselves.
float SkillController::GetRemainderTime() const {
    if (!skillData) return 0.0f;
    PreBattleUnitItem* unit = OwnerUnit();
    const double now = unit && unit->Panel() ? unit->Panel()->Now() : 0.0;
    const double left = static_cast<double>(skillData->cd) - (now - lastUseSkillTime);
    return left > 0.0 ? static_cast<float>(left) : 0.0f;
}

// Switching off stops only the waiting loop: a LastingCast already under way is a separate routine
// of the unit and runs on.
void SkillController::AutoDoWuShenJiSkill(bool on) {
    if (on) {
        PreBattleUnitItem* unit = OwnerUnit();
        if (unit && skillData) wuShenJiRoutine = unit->StartUnitRoutine(AutoRoutine());
    } else {
        wuShenJiRoutine.Stop();
    }
}

engine::Routine SkillController::AutoRoutine() {
    for (;;) {
        // DoUseSkill moves lastUseSkillTime on, so the next pass waits a whole cooldown again.
        co_await engine::WaitSeconds(GetRemainderTime());
        DoUseSkill();
    }
}

void SkillController::DoUseSkill() {
    PreBattleUnitItem* unit = OwnerUnit();
    if (!skillData || !unit || unit->IsDying()) return;
    ++castCount;
    // Both flags are cleared per cast, so a repeating cast shows its effect and its name once, not
    // at each application.
    isGenerateEffectOnce = false;
    isGenerateNameOnce = false;
    unit->ChangeAnimation(skillData->skillType == enSkillType::ZhanJi ? kCast : kSkills, false, nullptr);
    // A negative duration means a single application right now. Zero or more goes to LastingCast,
    // where a duration of exactly 0 ends before the first application.
    if (skillData->duration >= 0.0f) {
        unit->StartUnitRoutine(LastingCast());
    } else if (DoUseSkillToTarget()) {
        GenerateSkillEffectName();
    }
    // The cooldown runs from the start of the cast, even for a lasting one, and is spent even when
    // no target was found.
    lastUseSkillTime = unit->Panel()->Now();
}

engine::Routine SkillController::LastingCast() {
    PreBattleUnitItem* unit = OwnerUnit();
    const double start = unit->Panel()->Now();
    float space = skillData->skillSpaceTime;
    // The small margin keeps rounding in the clock from adding an application at the very end.
    // With duration 3 and spacing 1 the skill applies at 0, 1 and 2; a clock reading 2.9999995
    // after the third wait already counts as 3.
    while (unit->Panel()->Now() - start + 1e-6 < static_cast<double>(skillData->duration)) {
        const bool applied = DoUseSkillToTarget();
        // The name waits for the first application that reaches a unit, which need not be the
        // first one tried.
        if (applied && !isGenerateNameOnce) GenerateSkillEffectName();
        // An application can leave the caster dying, so this is checked before the next wait.
        if (unit->IsDying()) co_return;
        // A negative spacing in the skill data stands for one second.
        if (space < 0.0f) space = 1.0f;
        co_await engine::WaitSeconds(space);
    }
}

bool SkillController::DoUseSkillToTarget() {
    PreBattleUnitItem* target = GetSkillTarget();
    if (!target) return false;
    // The room is taken out while the cast runs: a cast started from within this one finds none
    // and makes its own.
    std::vector<PreBattleUnitItem*> units = std::move(rangeUnits_);
    // The list still holds the units of the previous application, and the range search only
    // appends.
    units.clear();
    GetSkillRangeBattleUnitItemList(target, units);
    const bool hit = !units.empty();
    if (hit) {
        ++applicationCount;
        // Results come before the effect event, so its listeners see the units already hurt,
        // healed or buffed, and some may be dying.
        DoSkillResult(units);
        if (!isGenerateEffectOnce) {
            GenerateSkillEffect(units);
            isGenerateEffectOnce = true;
        }
    }
    // Handing the list back keeps its memory for the next application.
    rangeUnits_ = std::move(units);
    return hit;
}

PreBattleUnitItem* SkillController::GetSkillTarget() const {
    PreBattleUnitItem* owner = OwnerUnit();
    if (!skillData || !owner) return nullptr;
    const BattleSide& enemies = *owner->enemyBattleUnitItemList;
    const BattleSide& mates = *owner->teammateBattleUnitItemList;
    // Linear search for the highest or lowest value. The comparison is strict, so on a tie the
    // unit earlier in the list wins; an empty side gives null, and the application then does
    // nothing.
    auto pick = [](const BattleSide& list, auto value, bool most) -> PreBattleUnitItem* {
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
    // The share can choose differently from the amount. A unit at 800 of 1000 has lost 200, or
    // 0.2; one at 50 of 200 has lost 150, or 0.75. MaxLoseBloodValueTeammate picks the first,
    // MaxLoseBloodRateTeammate the second.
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
    GetSkillRangeBattleUnitItemList(t, out);
    return out;
}

// Appends to `out` without clearing it. The range type decides which side is searched,
// independently of the side the target came from.
void SkillController::GetSkillRangeBattleUnitItemList(PreBattleUnitItem* t, std::vector<PreBattleUnitItem*>& out) const {
    PreBattleUnitItem* owner = OwnerUnit();
    if (!skillData || !owner || !t) return;
    const float r = skillData->rangeValue;
    const BattleSide& mates = *owner->teammateBattleUnitItemList;
    const BattleSide& enemies = *owner->enemyBattleUnitItemList;
    auto circle = [&](const BattleSide& side) {
        // A range of exactly 1 means the target alone; it is taken without checking that it
        // belongs to the searched side.
        if (r == 1.0f) {
            out.push_back(t);
            return;
        }
        for (PreBattleUnitItem* u : side) {
            if (u->CentreDistance(*t) <= r) out.push_back(u);
        }
    };
    // A strip along the X axis, centred on the target's height. Here r is the full width and the
    // edges are excluded: r = 100 around y = 50 takes heights strictly between 0 and 100. The
    // circle instead uses r as a radius and includes its edge.
    auto bandY = [&](const BattleSide& side) {
        const float y = t->Position().y;
        for (PreBattleUnitItem* u : side) {
            const float uy = u->Position().y;
            if (y - r / 2 < uy && uy < y + r / 2) out.push_back(u);
        }
    };
    auto bandX = [&](const BattleSide& side) {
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
}

// Scales skillValue by the chosen base figure; NULL_ uses skillValue as it is. Nothing is rounded
// here: DoSkillResult truncates damage and cures and passes a buff's value on as a float.
float SkillController::GetSkillResultValue(PreBattleUnitItem* u) const {
    PreBattleUnitItem* ownerUnit = OwnerUnit();
    if (!skillData || !ownerUnit) return 0.0f;
    BattleUnitBase& owner = *battleUnitBase;
    const float k = skillData->skillValue;
    const BattleSide& mates = *ownerUnit->teammateBattleUnitItemList;
    auto sum = [&](bool liveOnly, auto value) {
        int total = 0;
        for (PreBattleUnitItem* m : mates) {
            // Matters most for lost blood, where a unit at 0 counts its whole maximum. With k =
            // 0.5, losses of 100 and 60, and a third unit at 0 of 200, the live sum gives 80 and
            // the full sum 180.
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
    PreBattleUnitItem* ownerUnit = OwnerUnit();
    if (!skillData || !ownerUnit) return;
    BattleField* panel = ownerUnit->Panel();
    const OrderedMap<enTalentGainType, float>& gains = panel->AssistTalentGain();
    auto gain = [&](enTalentGainType t) -> const float* { return gains.find(t); };
    const std::string_view label = skillData->skillName;
    for (PreBattleUnitItem* u : units) {
        // Worked out afresh for each unit, so earlier results in the same loop count. If two
        // teammates lack 100 each and k = 0.5 of the team's loss, the first is cured for 100; once
        // that is restored, the second gets 50.
        float v = GetSkillResultValue(u);
        const bool targetIsHero = u->battleUnitBase->isHero();
        switch (skillData->resultType) {
            case enSkillResultType::Damage:
                panel->PlaySound(enSoundType::Jn_shj);
                ownerUnit->DoAttack(u, label, BattleTruncate(v));
                break;
            case enSkillResultType::Cure: {
                // The talent depends on the side of the unit being healed, not the caster's. A
                // cure of 100 with a gain of 0.2 becomes 120 on a hero and 80 on an enemy; without
                // a gain entry it stays 100.
                if (targetIsHero) {
                    if (const float* g = gain(enTalentGainType::SelfCure)) v += v * *g;
                } else if (const float* g = gain(enTalentGainType::EnemyCure)) {
                    const float off = v * *g;
                    v -= off;
                    engine::Log("敌方治疗减成天赋减少了敌人的治疗: " + std::to_string(off));
                }
                panel->PlaySound(enSoundType::Jn_zl);
                const int before = u->battleUnitBase->currentBlood;
                u->DoBeCured(BattleTruncate(v));
                // Credits the caster with the rise in blood rather than the amount asked for, so a
                // cure that changes nothing adds nothing.
                if (u->battleUnitBase->currentBlood > before) ownerUnit->Stats().healing += u->battleUnitBase->currentBlood - before;
                break;
            }
            case enSkillResultType::Buff: {
                // Decided by the skill's id, not by the sign of its value; it selects which of the
                // two gains for that side applies.
                const bool helps = GameCore::IsBuffOrDebuff(skillId);
                if (targetIsHero) {
                    if (const float* g = gain(enTalentGainType::SelfBuff); g && helps) v += v * *g;
                    if (const float* g = gain(enTalentGainType::SelfDebuff); g && !helps) v += v * *g;
                } else {
                    if (const float* g = gain(enTalentGainType::EnemyBuff); g && helps) v -= v * *g;
                    if (const float* g = gain(enTalentGainType::EnemyDebuff); g && !helps) v -= v * *g;
                }
                panel->PlaySound(enSoundType::Jn_buff);
                // Each unit gets a buff object of its own. The same duration field drives
                // LastingCast, so with a duration above 0 a new buff is added at every repetition.
                auto buff = BuffController::Create(v, skillData->duration, skillData->buffType, u);
                u->battleUnitBase->AddBuff(buff);
                break;
            }
        }
    }
}

// Returns 0 when the cast was started, even if it found no target, -1 when the skill or unit
// cannot cast, and -2 while the cooldown runs.
int SkillController::ManualCast() {
    PreBattleUnitItem* unit = OwnerUnit();
    if (!skillData || !unit || !battleUnitBase->isAlive() || unit->IsDying()) return -1;
    if (GetRemainderTime() > 0.0f) return -2;
    // The callback brings the unit back to idle when the animation completes. It captures the
    // unit, not this controller, because the unit keeps its completion callbacks for life.
    unit->ChangeAnimation(kSkills, false, [unit] { unit->ChangeAnimation(std::string(GameDatas::IdleAnimationName), false, nullptr); });
    DoUseSkill();
    lastUseSkillTime = unit->Panel()->Now();
    return 0;
}

// ---- decoration ----

void SkillController::GenerateSkillEffect(const std::vector<PreBattleUnitItem*>& units) {
    PreBattleUnitItem* caster = OwnerUnit();
    if (!skillData || !caster) return;
    caster->Panel()->onSkillEffect.Invoke(*this, units);
}

void SkillController::GenerateSkillEffectName() {
    // The flag is set here, whereas DoUseSkillToTarget sets the one for the effect itself.
    isGenerateNameOnce = true;
    PreBattleUnitItem* caster = OwnerUnit();
    if (!skillData || !caster) return;
    caster->Panel()->onSkillName.Invoke(*this);
}
