// One skill of one unit: a hero's war-skills and god-skill, a boss's war-skill.
//
// Timing runs on the battle clock through routines hosted by the owner's unit, so they stop when the
// owner dies or leaves the field. War-skills cast automatically from their creation; a
// god-skill casts automatically while AutoDoWuShenJiSkill(true) is in force and by DoUseSkill.
#pragma once

#include <vector>

#include "data/GameDataRecords.h"
#include "engine/Routine.h"

class BattleUnitBase;
class PreBattleUnitItem;

class SkillController {
public:
    // Looks the skill up (a missing id gives an inert skill that never casts) and, for a war-skill,
    // starts the automatic routine on the owner's unit.
    SkillController(int skillId, BattleUnitBase* owner);

    const SkillData* skillData = nullptr;
    int skillId = 0;
    BattleUnitBase* battleUnitBase = nullptr;
    double lastUseSkillTime = 0;
    engine::RoutineHandle wuShenJiRoutine;
    bool isGenerateEffectOnce = false;
    bool isGenerateNameOnce = false;

    enSkillType SkillType() const { return skillData ? skillData->skillType : enSkillType::ZhanJi; }
    float Cd() const { return skillData ? skillData->cd : 0.0f; }

    void AutoDoWuShenJiSkill(bool on);
    float GetRemainderTime() const;
    void DoUseSkill();
    bool DoUseSkillToTarget();
    PreBattleUnitItem* GetSkillTarget() const;
    std::vector<PreBattleUnitItem*> GetSkillRangeBattleUnitItemList(PreBattleUnitItem* target) const;
    // The same units, appended to `out`.
    void GetSkillRangeBattleUnitItemList(PreBattleUnitItem* target, std::vector<PreBattleUnitItem*>& out) const;
    float GetSkillResultValue(PreBattleUnitItem* unit) const;
    void DoSkillResult(const std::vector<PreBattleUnitItem*>& units);
    // A tap on the god-skill button: 0 cast, -1 the hero is dead (nothing happens), -2 still cooling
    // down (the button shows "冷却中"). Works in auto mode as well.
    int ManualCast();

    // Decoration of a cast, told to the unit through the field's events (effects over the units hit,
    // the name picture over the caster).
    void GenerateSkillEffect(const std::vector<PreBattleUnitItem*>& units);
    void GenerateSkillEffectName();

    int castCount = 0;         // casts started (for tools and tests)
    int applicationCount = 0;  // applications that hit at least one unit

private:
    // Room for the units a cast hits, kept between casts so that a cast allocates nothing.
    std::vector<PreBattleUnitItem*> rangeUnits_;
    engine::Routine AutoRoutine();
    engine::Routine LastingCast();
    PreBattleUnitItem* OwnerUnit() const;
};
