// The battle HUD played through taps: speed, pause, auto/manual, god-skills, floating numbers.
#include <SDL.h>

#include <cmath>

#include "HudFixture.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "battle/SkillController.h"
#include "engine/Time.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"

namespace hud {
namespace {

// The front of the teammate list, or null when no hero is on the field.
PreBattleUnitItem* FirstHero(BattlePanel* panel) {
    return panel->teammateBattleUnitItemList.empty() ? nullptr : panel->teammateBattleUnitItemList.front();
}

TEST_F(HudTest, SpeedButtonIsLockedAtCommanderLevelOneAndTogglesFromLevelTwo) {
    struct Case {
        int level;
        float startScale;
        float afterTap;
        const char* picture;
        bool prompted;
    };
    // Both cases run on the same panel, one battle after the other. Level 1 starts at 1.0 and the
    // tap only brings the prompt; level 2 starts at 2.0 and the tap drops it to 1.0, so both end
    // on the x1 picture.
    for (const Case c : {Case{1, 1.0f, 1.0f, "BattlePanel/x1", true}, Case{2, 2.0f, 1.0f, "BattlePanel/x1", false}}) {
        SCOPED_TRACE(c.level);
        PlayerDatas::set_playerLevel(c.level);
        // Without this the prompt from the level 1 case would still be there when level 2 expects
        // none.
        prompts->lines.clear();
        PlaceHero(kHeroA, 0);
        Start(enBattleType::GameLevel, kEmptyLevel);
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.startScale);
        ASSERT_TRUE(Tap("BattleHud/SpeedButton"));
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.afterTap);
        EXPECT_FLOAT_EQ(panel->gameSpeed, c.afterTap);
        EXPECT_EQ(battleHud->SpeedButtonImage()->PicturePath(), c.picture);
        // Fatal on purpose: the next check reads the last prompt, which needs a list that is not
        // empty.
        ASSERT_EQ(prompts->lines.empty(), !c.prompted);
        if (c.prompted) {
            EXPECT_EQ(prompts->lines.back().first, "指挥官lv2解锁x2");
        }
        EXPECT_GE(SoundCount(enSoundType::Cj001, true), 1);
        // Ends this battle so that the next case starts a new one with its own commander level.
        battleHud->LeaveBattle();
    }
}

TEST_F(HudTest, PauseFreezesTheFieldAndResumeRestoresTheSpeedInForce) {
    PlayerDatas::set_playerLevel(2);  // starts at x2
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    ASSERT_TRUE(Tap("BattleHud/PauseButton"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(Find("BattleHud/MenuPanel")->ActiveSelf());
    EXPECT_EQ(battleHud->PauseButtonImage()->PicturePath(), "BattlePanel/ContinueMenuButton");
    // Frames keep running while the time scale is 0, so the field's own step counter is what tells
    // whether the battle stood still.
    const auto steps = panel->StepCount();
    Frames(30);
    EXPECT_EQ(panel->StepCount(), steps) << "the field moved while paused";

    // The switches change the volumes only; the field stays frozen.
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/MusicButton"));
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/SoundButton"));
    // Comparing the whole list also proves the number of calls: one tap gives exactly one volume
    // change.
    EXPECT_EQ(musicVolumes, std::vector<float>{0.0f});
    EXPECT_EQ(effectVolumes, std::vector<float>{0.0f});
    EXPECT_EQ(TextAt("BattleHud/MenuPanel/Window/MusicButton/Text"), "音乐：关");
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/MusicButton"));
    EXPECT_EQ(musicVolumes, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);

    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/ReturnButton"));
    // Back to the 2.0 that was in force before the pause, not to a plain 1.0.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 2.0f);
    EXPECT_FALSE(Find("BattleHud/MenuPanel")->ActiveSelf());
    EXPECT_EQ(battleHud->PauseButtonImage()->PicturePath(), "BattlePanel/PauseMenuButton");
    Frames(10);
    EXPECT_GT(panel->StepCount(), steps);
    // Menu taps play the click without the spacing check.
    EXPECT_EQ(SoundCount(enSoundType::Cj001, false), 4);
}

TEST_F(HudTest, LeavingABattleMutedFromThePauseMenuPutsTheSettingsVolumesBack) {
    int restored = 0;
    // SetUp leaves this service unset; it is added to the HUD's services here, after the HUD was
    // created.
    battleHud->Services().restoreVolumes = [&restored] { ++restored; };
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    ASSERT_TRUE(Tap("BattleHud/PauseButton"));
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/SoundButton"));
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/ExitButton"));
    EXPECT_EQ(restored, 1);
    // The switch itself is on again too, so the next battle does not begin with a menu that shows
    // sound as off.
    EXPECT_TRUE(battleHud->Menu()->isPlaySound);
    // A battle left without touching the switches leaves the volumes alone.
    Start(enBattleType::GameLevel, kEmptyLevel);
    ASSERT_TRUE(Tap("BattleHud/PauseButton"));
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/ExitButton"));
    // Still 1 after the second exit: volumes are put back only when a switch was used. The size of
    // returns below shows that the second exit really took place, so the unchanged count means
    // something.
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(returns.size(), 2u) << "the second battle was left as well";
    EXPECT_FALSE(panel->GetNode().ActiveSelf());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(HudTest, EscapePausesAndResumes) {
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    app->PressKey(SDLK_ESCAPE);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(battleHud->Menu()->GetNode().ActiveSelf());
    app->PressKey(SDLK_ESCAPE);
    // The player is at commander level 1 here, so the speed to come back to is 1.0.
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(battleHud->Menu()->GetNode().ActiveSelf());
}

TEST_F(HudTest, QuitFromThePauseMenuReturnsWithoutAResultAndKeepsTheStoredSpeed) {
    PlayerDatas::set_playerLevel(3);
    // Set before Start to stand for a speed kept from an earlier battle. Leaving must bring the
    // running speed down to 1.0 and yet keep this 2.0.
    panel->previousGameSpeed = 2.0f;
    PlaceHero(kHeroA, 0);
    int overs = 0;
    // Counts finished battles; quitting must not raise this event, as it would stand for a result.
    panel->onGameOver.AddListener([&overs](const BattleResultData&) { ++overs; });
    Start(enBattleType::GameLevel, kQuickLevel);
    ASSERT_TRUE(Tap("BattleHud/PauseButton"));
    ASSERT_TRUE(Tap("BattleHud/MenuPanel/Window/ExitButton"));
    EXPECT_EQ(overs, 0);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(panel->gameSpeed, 1.0f);
    EXPECT_FLOAT_EQ(panel->previousGameSpeed, 2.0f);
    EXPECT_FALSE(panel->GetNode().ActiveSelf());
    EXPECT_EQ(panel->UnitLayer()->ChildCount(), 0u);
    EXPECT_TRUE(battleHud->SkillButtons().empty());
    // The return screen is told the type and the level of the battle that was left, once.
    EXPECT_EQ(returns, (std::vector<std::pair<enBattleType, int>>{{enBattleType::GameLevel, kQuickLevel}}));
    EXPECT_EQ(music.back(), enSoundType::Yy001);
    // No experience and no record for the level: a battle that was quit leaves no trace in the
    // player's data.
    EXPECT_EQ(PlayerDatas::playerExp(), 0);
    EXPECT_EQ(PlayerDatas::playerLevelDatas.find(kQuickLevel), nullptr);
}

TEST_F(HudTest, AutoManualSwitchStartsAndStopsEveryGodSkill) {
    PlaceHero(kHeroA, 0);
    PlaceHero(kHeroB, 1);
    Start(enBattleType::GameLevel, kEmptyLevel);
    ASSERT_EQ(battleHud->SkillButtons().size(), 2u);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/ControlButton/ButtonText"), "自动");
    // The switch is the last of the row.
    EXPECT_EQ(Find("BattleHud/SkillButtonRow/ControlButton")->SiblingIndex(),
              static_cast<int>(battleHud->SkillRow()->ChildCount()) - 1);
    // Counts the heroes whose automatic god-skill routine is running: with two heroes placed, 2
    // means automatic and 0 means manual. It reads the list afresh on each call, so it also works
    // for the second battle.
    auto godRoutinesRunning = [this] {
        int n = 0;
        for (PreBattleUnitItem* u : panel->teammateBattleUnitItemList) n += u->battleUnitBase->GetWuShenji()->wuShenJiRoutine.IsRunning() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(godRoutinesRunning(), 2);
    ASSERT_TRUE(Tap("BattleHud/SkillButtonRow/ControlButton"));
    EXPECT_FALSE(panel->isAutoDoSkillButton);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/ControlButton/ButtonText"), "手动");
    EXPECT_EQ(Find("BattleHud/SkillButtonRow/ControlButton/BgImage")->GetComponent<engine::Image>()->PicturePath(),
              "BattlePanel/ManualSkillButtonBg");
    EXPECT_EQ(godRoutinesRunning(), 0);

    // The mode carries over to the next battle.
    battleHud->LeaveBattle();
    Start(enBattleType::GameLevel, kEmptyLevel);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/ControlButton/ButtonText"), "手动");
    EXPECT_EQ(godRoutinesRunning(), 0);
    ASSERT_TRUE(Tap("BattleHud/SkillButtonRow/ControlButton"));
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/ControlButton/ButtonText"), "自动");
    EXPECT_EQ(godRoutinesRunning(), 2);
}

TEST_F(HudTest, TappingAGodSkillCastsItThenShowsCoolingDownForOneSecond) {
    DrawArt();
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    ASSERT_TRUE(Tap("BattleHud/SkillButtonRow/ControlButton"));  // manual: only taps cast
    PreBattleUnitItem* hero = FirstHero(panel);
    ASSERT_NE(hero, nullptr);
    SkillController* god = hero->battleUnitBase->GetWuShenji();
    // 305 frames against a cool-down of 300, so the skill is ready when the first tap comes.
    Frames(60 * 5 + 5);  // past the first cool-down
    // The later checks compare with this count, so casts made before the switch to manual do not
    // matter.
    const int casts = god->castCount;
    ASSERT_TRUE(Tap("BattleHud/SkillButtonRow/SkillButton0"));
    EXPECT_EQ(god->castCount, casts + 1);
    auto* sweep = Find("BattleHud/SkillButtonRow/SkillButton0/SkillCdImage")->GetComponent<engine::Image>();
    Frames(2);
    // Two frames of a 300-frame cool-down leave about 0.99 of the sweep.
    EXPECT_GT(sweep->fillAmount, 0.9f);

    ASSERT_TRUE(Tap("BattleHud/SkillButtonRow/SkillButton0"));
    // The tap reaches the button, but during the cool-down it brings up the prompt and no second
    // cast.
    EXPECT_EQ(god->castCount, casts + 1);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/SkillButton0/PromptText"), "冷却中");
    EXPECT_TRUE(Find("BattleHud/SkillButtonRow/SkillButton0/PromptBg")->ActiveSelf());
    Screenshot("cooldown");
    // The prompt lasts 60 frames. It is looked at after 50, when it must still show, and after 62,
    // when it must be gone.
    Frames(50);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/SkillButton0/PromptText"), "冷却中");
    Frames(12);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/SkillButton0/PromptText"), "");
    EXPECT_FALSE(Find("BattleHud/SkillButtonRow/SkillButton0/PromptBg")->ActiveSelf());
    // Since the cast about 2 + 50 + 12 + 120 = 184 of 300 frames have passed, which leaves roughly
    // 0.39 of the sweep. The bounds of 0.3 and 0.55 leave room for extra frames.
    Frames(60 * 2);
    EXPECT_LT(sweep->fillAmount, 0.55f);
    EXPECT_GT(sweep->fillAmount, 0.3f);
}

TEST_F(HudTest, ADeadHerosButtonTurnsGreyAndIgnoresTaps) {
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    PreBattleUnitItem* hero = FirstHero(panel);
    SkillController* god = hero->battleUnitBase->GetWuShenji();
    // Sets the blood directly instead of waiting for an enemy, as this level has none. The frame
    // after it lets the button take notice.
    hero->battleUnitBase->currentBlood = 0;
    Frames(1);
    PreSkillButton* button = battleHud->SkillButtons().at(0);
    EXPECT_TRUE(button->ShowsDead());
    EXPECT_TRUE(button->heroImage->grey);
    EXPECT_TRUE(button->wuShenJiSkillImage->grey);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/SkillButton0/PromptText"), "已阵亡");
    const int casts = god->castCount;
    // The tap still finds the button, so the unchanged cast count and text show that the button
    // itself ignores it.
    ASSERT_TRUE(Tap("BattleHud/SkillButtonRow/SkillButton0"));
    EXPECT_EQ(god->castCount, casts);
    EXPECT_EQ(TextAt("BattleHud/SkillButtonRow/SkillButton0/PromptText"), "已阵亡");
}

TEST_F(HudTest, FloatingNumbersUseTheirDigitSetCentreOverTheUnitAndStopAtAMissingPicture) {
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kEmptyLevel);
    PreBattleUnitItem* hero = FirstHero(panel);
    struct Case {
        const char* text;
        enBattleTextType kind;
        const char* shown;
    };
    // The last case holds a character with no digit picture: "-12a4" shows "-12", and the 4 behind
    // the gap is dropped as well.
    for (const Case c : {Case{"-1234", enBattleTextType::Damage, "-1234"},
                         Case{"-88", enBattleTextType::CriticalDamage, "-88"},
                         Case{"+45", enBattleTextType::Cure, "+45"}, Case{"-12a4", enBattleTextType::Damage, "-12"}}) {
        SCOPED_TRACE(c.text);
        PreNumberImageRoot* n = battleHud->ShowNumberText(*hero, c.text, c.kind);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->ShownText(), c.shown);
        engine::Node& row = n->GetNode();
        ASSERT_EQ(row.ChildCount(), std::string(c.shown).size());
        // Start values beyond any real position, so the first digit sets both edges.
        float left = 1e9f, right = -1e9f;
        for (const auto& digit : row.Children()) {
            const auto* img = digit->GetComponent<engine::Image>();
            // A search fixed to position 0 works as a "starts with" test. The folder is the
            // numeric value of the text type, so each kind must draw from its own digit set.
            EXPECT_EQ(img->PicturePath().rfind("BattlePanel/Number/" + std::to_string(static_cast<int>(c.kind)) + "/", 0), 0u);
            const float half = digit->Size().x * digit->LocalScale().x / 2;
            left = std::min(left, digit->AnchoredPosition().x - half);
            right = std::max(right, digit->AnchoredPosition().x + half);
        }
        // Centred means the edges mirror each other: a row 100 wide would reach from -50 to 50.
        EXPECT_NEAR(left, -right, 0.01f) << "row not centred";
        EXPECT_NEAR(right - left, n->RowWidth(), 0.01f);
        EXPECT_FLOAT_EQ(row.AnchoredPosition().y, hero->Position().y + BattleHud::kNumberRaise);
    }
}

TEST_F(HudTest, FloatingNumbersRiseGrowAndVanishAndGoWithTheirUnit) {
    PlaceHero(kHeroA, 0);
    PlaceHero(kHeroB, 1);
    Start(enBattleType::GameLevel, kEmptyLevel);
    PreBattleUnitItem* a = panel->teammateBattleUnitItemList.at(0);
    PreBattleUnitItem* b = panel->teammateBattleUnitItemList.at(1);
    PreNumberImageRoot* n = battleHud->ShowNumberText(*a, "-50", enBattleTextType::Damage);
    battleHud->ShowNumberText(*b, "-60", enBattleTextType::Damage);
    EXPECT_EQ(battleHud->Numbers().size(), 2u);
    EXPECT_NEAR(n->GetNode().LocalScale().x, 0.2f, 1e-5f);
    Frames(10);
    const float y0 = a->Position().y + BattleHud::kNumberRaise;
    // Ten frames are a sixth of a second, worth about 67 at 400 per second and 33 at 200. A rise
    // above 40 therefore fits a start at the high speed.
    EXPECT_GT(n->GetNode().AnchoredPosition().y, y0 + 40.0f);
    EXPECT_GT(n->GetNode().LocalScale().x, 0.4f);
    panel->UnitViewNode(*b)->Destroy();  // the unit leaves the field: its number goes at once
    Frames(2);
    // Only the number over the other hero is left; it is 12 frames old and has not finished its
    // rise.
    ASSERT_EQ(battleHud->Numbers().size(), 1u);
    // 150 rise at 400 slowing to 200 per second: well under half a second.
    Frames(20);
    // 32 frames have passed since the number appeared, a little over half a second.
    EXPECT_TRUE(battleHud->Numbers().empty());
}

TEST_F(HudTest, FieldDamageShowsNumbersDuringAFight) {
    // The strong enemy's 100000 blood keeps it standing under the hero's hits, so the fight lasts
    // long enough to show numbers.
    PlaceHero(kHeroA, 0);
    Start(enBattleType::GameLevel, kLostLevel);
    int seen = 0;
    // Looks after each frame, because a number is gone in under half a second and a single check
    // at the end could miss it. Stops at the first one seen, or after 1200 frames, which are 20
    // seconds.
    for (int i = 0; i < 60 * 20 && seen == 0; ++i) {
        Frames(1);
        seen = static_cast<int>(battleHud->Numbers().size());
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace hud
