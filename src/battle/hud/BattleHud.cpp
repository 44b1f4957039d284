/*
 * Puts a running battle on screen and turns taps back into calls on the BattlePanel. Bind() loads
 * the layouts, finds their parts and listens to the panel's events for numbers to show, heroes
 * entering and the battle ending. Captions, cooldowns and the auto switch are polled every frame
 * instead. Pausing works through the panel's time scale, and leaving from the menu or the result
 * screen runs through ExitGameOverPanel() into LeaveBattle(). Listeners hold a weak reference to
 * alive_, so Unbind() silences them without touching the panel.
 */
#include "battle/hud/BattleHud.h"

#include <algorithm>
#include <cmath>

#include "battle/BattlePanel.h"
#include "battle/BattleUnitBase.h"
#include "battle/PreBattleUnitItem.h"
#include "battle/SkillController.h"
#include "data/GameDatas.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

namespace {

// An empty path means the root itself. A null root, an unknown path or a missing component gives
// null, which SetText() and the callers' own checks accept.
template <typename T>
T* ComponentAt(engine::Node* root, std::string_view path) {
    if (!root) return nullptr;
    engine::Node* n = path.empty() ? root : root->Find(path);
    return n ? n->GetComponent<T>() : nullptr;
}

void SetText(engine::Text* t, std::string text) {
    if (t) t->SetText(std::move(text));
}

// The status line of a god-skill button, with its backing shown only while there is something to say.
void SetPrompt(engine::Text* t, std::string text) {
    if (!t) return;
    // The backing is looked up among the text's siblings, so a layout without a PromptBg still
    // shows the words.
    if (engine::Node* parent = t->Owner()->Parent()) {
        if (engine::Node* bg = parent->Find("PromptBg")) bg->SetActive(!text.empty());
    }
    t->SetText(std::move(text));
}

// A click listener on a cloned button (one is added when the clone has none).
void AddClick(engine::Node* node, std::function<void()> fn) {
    if (!node) return;
    auto* button = node->GetComponent<engine::Button>();
    if (!button) button = node->AddComponent<engine::Button>();
    button->onClick.AddListener(std::move(fn));
}

// A drop cell shows its item only: the pointer passes through it to the result panel behind, so a tap
// anywhere on the result screen goes on (the screen says "点击任意位置继续").
void PassPointerThrough(engine::Node& node) {
    for (const auto& c : node.Components()) {
        if (auto* g = dynamic_cast<engine::Graphic*>(c.get())) g->raycastTarget = false;
    }
    for (const auto& child : node.Children()) PassPointerThrough(*child);
}

// Round half to even (the stored best time is a float, the battle time whole seconds).
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Floating numbers

void PreNumberImageRoot::SetNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind,
                                       int horizontalSpeed) {
    // The caller must place and scale the node first: its position and scale at this moment become
    // the start of the flight and the full size that Update() grows to.
    engine::Node& root = GetNode();
    panel_ = dynamic_cast<BattlePanel*>(unit.Panel());
    unit_ = engine::NodeRef(panel_ ? panel_->UnitViewNode(unit) : nullptr);
    horizontalSpeed_ = static_cast<float>(horizontalSpeed);
    ownScale_ = root.LocalScale().x;
    start_ = root.AnchoredPosition();
    const int kindNumber = static_cast<int>(kind);
    std::vector<engine::Node*> pictures;
    float running = 0;
    for (char c : text) {
        const std::string ch(1, c);
        const std::string path = "BattlePanel/Number/" + std::to_string(kindNumber) + "/" + ch;
        engine::TexturePtr tex = engine::Resources::LoadPicture(path);
        if (!tex) {
            engine::LogError("数字类型(" + std::to_string(kindNumber) + ")，战斗数值(" + ch + ")无法找到资源");
            // The first character without a picture ends the row. Those before it stay, and shown_
            // holds just the characters drawn.
            break;
        }
        engine::Node* n = root.CreateChild(ch);
        const engine::Vec2 native(static_cast<float>(tex->Width()), static_cast<float>(tex->Height()));
        n->SetSize(native);
        n->SetLocalScale({kDigitScale, kDigitScale});
        auto* img = n->AddComponent<engine::Image>();
        img->raycastTarget = false;
        img->SetTexture(tex, path);
        const float w = native.x * kDigitScale;
        // A position is the middle of a picture, so each one sits half its width past the running
        // edge.
        n->SetAnchoredPosition({running + w / 2, 0});
        running += w;
        pictures.push_back(n);
        shown_ += c;
    }
    rowWidth_ = running;
    // The row was built rightwards from 0 and is now centred on the node. Two pictures 40 wide sit
    // at 20 and 60 with running at 80, and end at -20 and 20.
    for (engine::Node* n : pictures) {
        const engine::Vec2 p = n->AnchoredPosition();
        n->SetAnchoredPosition({p.x - running / 2, p.y});
    }
    // The number starts at a fifth of its full size; Update() grows it from there as it rises.
    root.SetLocalScale({0.2f * ownScale_, 0.2f * ownScale_});
    started_ = true;
}

void PreNumberImageRoot::Update(const engine::FrameTime& time) {
    if (!started_ || GetNode().IsDestroyed()) return;
    // The number goes when its unit's view does. One made without a view goes on its first update
    // for the same reason.
    if (!unit_) {
        GetNode().Destroy();
        started_ = false;
        return;
    }
    const float dt = static_cast<float>(time.deltaTime);
    if (!(dt > 0)) return;
    const float speed = panel_ ? panel_->gameSpeed : 1.0f;
    // Above speed 1 the rise is slowed by the same factor, while the drift below keeps the full
    // step. At speed 2 a step of 0.1 counts as 0.05 for the rise. Speeds under 1 divide by 1.
    const float divide = speed > 1.0f ? speed : 1.0f;
    risen_ += verticalSpeed_ * dt / divide;
    // The climb loses 400 per second but never drops under 200, so the number is sure to reach
    // kRiseHeight and be removed.
    verticalSpeed_ = std::max(200.0f, verticalSpeed_ - 400.0f * dt / divide);
    drift_ += horizontalSpeed_ * dt;
    const float share = std::clamp(risen_ / kRiseHeight, 0.0f, 1.0f);
    // Size follows height, not time: halfway up the share is 0.5 and the scale is 0.6 of the full
    // one.
    const float s = 0.2f * ownScale_ + (ownScale_ - 0.2f * ownScale_) * share;
    GetNode().SetLocalScale({s, s});
    GetNode().SetAnchoredPosition({start_.x + drift_, start_.y + risen_});
    if (risen_ >= kRiseHeight) {
        GetNode().Destroy();
        started_ = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// God-skill button

void PreSkillButton::SetData(HeroBattleUnitController& hero, SkillController* skill) {
    engine::Node& n = GetNode();
    heroImage = ComponentAt<engine::Image>(&n, "HeroImage");
    skillCdImage = ComponentAt<engine::Image>(&n, "SkillCdImage");
    wuShenJiSkillImage = ComponentAt<engine::Image>(&n, "SkillImage");
    promptText = ComponentAt<engine::Text>(&n, "PromptText");
    heroBattleUnitController = &hero;
    skillController = skill;
    // A hero with no unit item or no view on the field leaves unit_ empty, and the Refresh() at
    // the end then shows the button as dead straight away.
    auto* field = hero.battleUnitItem ? dynamic_cast<BattlePanel*>(hero.battleUnitItem->Panel()) : nullptr;
    unit_ = engine::NodeRef(field ? field->UnitViewNode(*hero.battleUnitItem) : nullptr);
    dead_ = false;
    if (heroImage) {
        heroImage->SetPicture(hero.GetBattleUnitSprite());
        heroImage->grey = false;
    }
    if (wuShenJiSkillImage) {
        wuShenJiSkillImage->SetPicture(hero.GetWuShenJiSkillSpritePath());
        wuShenJiSkillImage->grey = false;
    }
    SetPrompt(promptText, "");
    SetText(ComponentAt<engine::Text>(&n, "NameText"), hero.GetBattleUnitName());
    if (skillCdImage) skillCdImage->SetFillAmount(0);
    Refresh();
}

// The view is tested first, so the raw controller pointer is read only while the unit's node still
// exists.
bool PreSkillButton::IsHeroDead() const {
    return !unit_ || !heroBattleUnitController || heroBattleUnitController->currentBlood <= 0;
}

void PreSkillButton::Refresh() {
    // Death is final for this button: the grey pictures and the status stay until SetData() gives
    // it a hero again.
    if (dead_) return;
    if (IsHeroDead()) {
        dead_ = true;
        if (heroImage) heroImage->grey = true;
        if (wuShenJiSkillImage) wuShenJiSkillImage->grey = true;
        // Raising the serial outdates any ClearPrompt() still waiting, so the status written next
        // is not wiped by an earlier tap's timer.
        ++promptSerial_;
        SetPrompt(promptText, "已阵亡");
        return;
    }
    if (skillCdImage && skillController) {
        const float cd = skillController->Cd();
        // The fill is the share of the cooldown still to run: 2 seconds left of 8 gives 0.25. A
        // skill without a cooldown shows 0 and avoids the division.
        skillCdImage->SetFillAmount(cd > 0 ? skillController->GetRemainderTime() / cd : 0.0f);
    }
}

void PreSkillButton::Update(const engine::FrameTime&) { Refresh(); }

void PreSkillButton::ClickSkillButton() {
    if (services && services->playSound) services->playSound(enSoundType::Cj001, true);
    // Catches a death since the last frame before anything is cast. The second call below shows
    // the new cooldown in the same frame as the tap.
    Refresh();
    if (dead_ || !skillController) return;
    const int r = skillController->ManualCast();
    if (r == -2) {
        SetPrompt(promptText, "冷却中");
        // Each refused tap takes a new serial, so only the last one clears the text. With taps at
        // 0 and 0.6 seconds, the first timer wakes at 1.0, finds an old serial and does nothing;
        // the second clears at 1.6.
        GetNode().StartRoutine(ClearPrompt(++promptSerial_));
    }
    Refresh();
}

engine::Routine PreSkillButton::ClearPrompt(std::uint64_t serial) {
    // Unscaled time keeps the message up for one real second at any battle speed, and lets it
    // expire while the battle is paused.
    co_await engine::WaitSecondsUnscaled(1.0f);
    if (serial == promptSerial_ && !dead_) SetPrompt(promptText, "");
}

// ---------------------------------------------------------------------------------------------------
// Auto/manual switch

void PreControllDoSkillButton::ToggleText() {
    if (services && services->playSound) services->playSound(enSoundType::Cj001, true);
    if (!panel) return;
    // The panel owns the setting; this button keeps no copy and repaints from the panel's value.
    panel->SetAutoDoSkill(!panel->isAutoDoSkillButton);
    Refresh();
}

void PreControllDoSkillButton::Refresh() {
    // The parts are found on the first refresh and kept, as this runs every frame from the HUD's
    // Update().
    if (!buttonText) buttonText = ComponentAt<engine::Text>(Owner(), "ButtonText");
    if (!bgImage) bgImage = ComponentAt<engine::Image>(Owner(), "BgImage");
    const bool on = panel ? panel->isAutoDoSkillButton : true;
    SetText(buttonText, on ? "自动" : "手动");
    if (bgImage) bgImage->SetPicture(on ? "BattlePanel/AutoSkillButtonBg" : "BattlePanel/ManualSkillButtonBg");
}

// ---------------------------------------------------------------------------------------------------
// Pause menu

void BattlePanelMenuPanel::OnReturnBattleClick() {
    if (!hud) return;
    if (hud->PauseButtonImage()) hud->PauseButtonImage()->SetPicture("BattlePanel/PauseMenuButton");
    // Pausing put the time scale at 0. Going back restores the chosen battle speed, so a fight
    // paused at double speed resumes at double speed.
    if (BattlePanel* p = hud->Panel()) p->SetTimeScale(p->gameSpeed);
    hud->PlaySound(enSoundType::Cj001, false);
    Close();
}

void BattlePanelMenuPanel::OnExitBattleClick() {
    if (!hud) return;
    if (hud->PauseButtonImage()) hud->PauseButtonImage()->SetPicture("BattlePanel/PauseMenuButton");
    Close();
    hud->PlaySound(enSoundType::Cj001, false);
    // Leaves through the result screen's exit although that screen was never shown, so both ways
    // out share one clean-up. The time scale stays at 0 until LeaveBattle() resets it.
    if (hud->Result()) hud->Result()->ExitGameOverPanel();
}

void BattlePanelMenuPanel::OnSwitchMusicClick() {
    if (!hud) return;
    // The click is requested before the volume changes.
    hud->PlaySound(enSoundType::Cj001, false);
    isPlayMusic = !isPlayMusic;
    if (hud->Services().setMusicVolume) hud->Services().setMusicVolume(isPlayMusic ? 1.0f : 0.0f);
    RefreshTexts();
}

void BattlePanelMenuPanel::OnSwitchSoundEffectClick() {
    if (!hud) return;
    hud->PlaySound(enSoundType::Cj001, false);
    isPlaySound = !isPlaySound;
    if (hud->Services().setEffectVolume) hud->Services().setEffectVolume(isPlaySound ? 1.0f : 0.0f);
    RefreshTexts();
}

void BattlePanelMenuPanel::ResetSwitches() {
    // Taken before the flags are overwritten, so the volumes are restored only when a switch is
    // still off at this point.
    const bool changed = !isPlayMusic || !isPlaySound;
    isPlayMusic = true;
    isPlaySound = true;
    RefreshTexts();
    if (changed && hud && hud->Services().restoreVolumes) hud->Services().restoreVolumes();
}

void BattlePanelMenuPanel::RefreshTexts() {
    SetText(ComponentAt<engine::Text>(Owner(), "Window/MusicButton/Text"), isPlayMusic ? "音乐：开" : "音乐：关");
    SetText(ComponentAt<engine::Text>(Owner(), "Window/SoundButton/Text"), isPlaySound ? "音效：开" : "音效：关");
    if (auto* img = ComponentAt<engine::Image>(Owner(), "Window/MusicButton")) {
        img->SetPicture(isPlayMusic ? "UI/Button/blue_190x80" : "UI/Button/grey_190x80");
    }
    if (auto* img = ComponentAt<engine::Image>(Owner(), "Window/SoundButton")) {
        img->SetPicture(isPlaySound ? "UI/Button/blue_190x80" : "UI/Button/grey_190x80");
    }
}

// ---------------------------------------------------------------------------------------------------
// Result screen

std::vector<engine::Node*> GameOverPanel::DropCells() const {
    std::vector<engine::Node*> out;
    for (engine::Node* c : cells_) {
        // Cells destroyed elsewhere are left out, so the result can be shorter than cells_.
        if (c && !c->IsDestroyed()) out.push_back(c);
    }
    return out;
}

void GameOverPanel::ShowCurrentPanel() {
    BattlePanel* panel = hud ? hud->Panel() : nullptr;
    if (!panel) return;
    leaving_ = false;
    // Filled when it opens (at the end of the frame on the game's screen stack), so the level-up
    // moment can be hosted by its shown node.
    OpenSelf();
}

// Fills the whole screen from the panel's result each time it opens. Parts that may still show an
// earlier battle, such as the stars, the drop cells and the record panel, are set again or cleared
// here.
void GameOverPanel::OnEnter(const engine::ScreenArgs&) {
    BattlePanel* panel = hud ? hud->Panel() : nullptr;
    if (!panel) return;
    if (resultPanelGo) resultPanelGo->SetActive(true);
    if (newRecordPanelGo) newRecordPanelGo->SetActive(false);
    // Copied before CommanderRoutine(), which reads addExp from it; later taps read the star count
    // from the same copy.
    battleResultData = panel->battleResultData;

    const enDungeonsType dt = panel->GetDungeonsType();
    // Equipment and gold dungeons count as won from a single kill, whatever the stars say.
    // Everything else is lost only at -1, so a result of 0 stars is still a victory.
    if (panel->IsDungeons() && (dt == enDungeonsType::EquipmentDungeons || dt == enDungeonsType::GoldDungeons)) {
        victory_ = panel->killedEnemySumCount >= 1;
    } else {
        victory_ = battleResultData.battleStar != -1;
    }
    if (resultImage) resultImage->SetPicture(victory_ ? "BattlePanel/Victory" : "BattlePanel/Defeat");
    if (victoryResultRootGo) victoryResultRootGo->SetActive(victory_);
    if (lostResultRootGo) lostResultRootGo->SetActive(!victory_);

    CommanderRoutine();

    if (starImageRoot) {
        // A lost battle's -1 becomes 0 and hides every star. With 2 stars, children 0 and 1 are
        // shown and the rest hidden.
        const int stars = std::clamp(battleResultData.battleStar, 0, 3);
        for (std::size_t i = 0; i < starImageRoot->ChildCount(); ++i) {
            starImageRoot->Child(i)->SetActive(static_cast<int>(i) < stars);
        }
    }

    // Cells from an earlier opening go first, so filling the screen again does not double the
    // drops.
    for (engine::Node* c : cells_) {
        if (c && !c->IsDestroyed()) c->DestroyImmediate();
    }
    cells_.clear();
    if (rewardsGrid) rewardsGrid->SetActive(false);
    if (!battleResultData.dropItemDatas.empty() && rewardsGrid && preLevelDropItemGo) {
        rewardsGrid->SetActive(true);
        for (const auto& [itemId, count] : battleResultData.dropItemDatas) {
            engine::Node* cell = preLevelDropItemGo->Instantiate(rewardsGrid);
            cell->SetName("DropItem" + std::to_string(itemId));
            // The template was switched off in Bind(), so its clone has to be switched on.
            cell->SetActive(true);
            if (hud->Services().fillItemCell) hud->Services().fillItemCell(*cell, itemId, count);
            PassPointerThrough(*cell);
            cells_.push_back(cell);
        }
        if (auto* grid = rewardsGrid->GetComponent<engine::GridLayout>()) {
            const int count = static_cast<int>(cells_.size());
            // Rounds up to whole columns. If kGridRows were 2, five drops would take (5 + 1) / 2 =
            // 3 columns.
            const int n = (count + kGridRows - 1) / kGridRows;
            grid->columns = std::max(1, n);
            // There is one gap fewer than there are columns. cells_ is not empty here, so n is at
            // least 1 and the gap count cannot go negative.
            const float width = static_cast<float>(n) * grid->cellSize.x + static_cast<float>(n - 1) * grid->spacing.x;
            const float height = static_cast<float>(kGridRows) * grid->cellSize.y +
                                 static_cast<float>(kGridRows - 1) * grid->spacing.y;
            if (width < kMinGridWidth) {
                // Cells centred in the minimum width.
                grid->childAlignment = engine::GridAlign::UpperCenter;
                rewardsGrid->SetSize({kMinGridWidth, height});
            } else {
                grid->childAlignment = engine::GridAlign::UpperLeft;
                rewardsGrid->SetSize({width, height});
            }
            // Places the cells from the columns, alignment and size chosen above, so it has to
            // come after them.
            grid->Apply();
        }
    }
    SetText(battleTimeNumText, std::to_string(panel->battleTime));
}

void GameOverPanel::CommanderRoutine() {
    BattlePanel* panel = hud->Panel();
    const int level = PlayerDatas::playerLevel();
    const int exp = PlayerDatas::playerExp();
    // A level missing from the table gives null. The current experience then stands on both sides,
    // so 120 reads as 120/120.
    const int* need = GameDatas::playerLevelExpDatas.find(level);
    SetText(commanderLevelText, "LV" + std::to_string(level) + "（" + std::to_string(exp) + "/" +
                                    std::to_string(need ? *need : exp) + "）");
    SetText(commanderExperienceText, "+" + std::to_string(battleResultData.addExp));
    // The level the panel remembers is the one to compare with; an unchanged level leaves the time
    // scale alone.
    if (level > panel->lastPlayerLevel) {
        panel->SetTimeScale(1.0f);
        hud->ShowPrompt("指挥官等级由LV" + std::to_string(panel->lastPlayerLevel) + "升级为LV" + std::to_string(level),
                        false);
        // Hosted by the result screen: leaving it ends the moment, so a left battle never goes back
        // to time scale 0 behind the next screen.
        levelUpRunning_ = true;
        // If the routine cannot start, nothing would stop the clock later, so the end state of
        // LevelUpMoment() is set at once.
        if (!GetNode().StartRoutine(LevelUpMoment())) {
            levelUpRunning_ = false;
            panel->SetTimeScale(0.0f);
        }
    }
}

engine::Routine GameOverPanel::LevelUpMoment() {
    co_await engine::WaitSecondsUnscaled(kLevelUpSeconds);
    levelUpRunning_ = false;
    // Much can change during the wait, so everything is tested again. Stopping time is right only
    // while the finished battle is still on show.
    if (!leaving_ && hud && hud->Panel() && hud->Panel()->IsOver()) hud->Panel()->SetTimeScale(0.0f);
}

void GameOverPanel::OnResultPanelClick() {
    if (!hud || leaving_) return;
    hud->PlaySound(enSoundType::Cj001, true);
    BattlePanel* panel = hud->Panel();
    // Only a game level that was not lost can show a record. Every other result leaves on the
    // first tap.
    if (panel && panel->IsGameLevel() && battleResultData.battleStar >= 0) {
        const PlayerLevelData* record = PlayerDatas::playerLevelDatas.find(panel->battlePara);
        const int t = panel->battleTime;
        // The battle time is compared with the stored best, so a tie counts as well. In the
        // default rounding mode a stored 42.5 becomes 42 and 43.5 becomes 44.
        if (record && RoundHalfEven(record->minTime) == t && newRecordPanelGo) {
            if (resultPanelGo) resultPanelGo->SetActive(false);
            newRecordPanelGo->SetActive(true);
            // There are three digit pictures, so the time is held within 0 to 999 and padded with
            // zeros: 87 shows as 0, 8, 7.
            const int v = std::clamp(t, 0, 999);
            const int digits[3] = {v / 100, v / 10 % 10, v % 10};
            engine::Image* images[3] = {RecordNumOneImage, RecordNumTwoImage, RecordNumThreeImage};
            for (int i = 0; i < 3; ++i) {
                if (images[i]) images[i]->SetPicture("BattlePanel/GameOverPanel/" + std::to_string(digits[i]));
            }
            // The battle is not left yet. The next tap lands on the record panel and leaves
            // through OnNewRecordPanelClick().
            return;
        }
    }
    ExitGameOverPanel();
}

// The back key acts as a tap on whichever panel is showing. It returns true in both cases, so the
// key counts as handled.
bool GameOverPanel::OnBack() {
    if (newRecordPanelGo && newRecordPanelGo->ActiveSelf()) {
        OnNewRecordPanelClick();
    } else {
        OnResultPanelClick();
    }
    return true;
}

void GameOverPanel::OnNewRecordPanelClick() {
    if (!hud || leaving_) return;
    hud->PlaySound(enSoundType::Cj001, true);
    ExitGameOverPanel();
}

void GameOverPanel::ExitGameOverPanel() {
    if (!hud || leaving_) return;
    // Closing and leaving call into other code that could come back here; the flag turns such
    // calls away, and taps too, until LeaveBattle() has returned.
    leaving_ = true;
    levelUpRunning_ = false;
    for (engine::Node* c : cells_) {
        if (c && !c->IsDestroyed()) c->Destroy();
    }
    cells_.clear();
    if (starImageRoot) {
        for (std::size_t i = 0; i < starImageRoot->ChildCount(); ++i) starImageRoot->Child(i)->SetActive(false);
    }
    if (lostResultRootGo) lostResultRootGo->SetActive(false);
    if (victoryResultRootGo) victoryResultRootGo->SetActive(false);
    if (newRecordPanelGo) newRecordPanelGo->SetActive(false);
    if (rewardsGrid) rewardsGrid->SetActive(false);
    // This screen closes before the battle is torn down. LeaveBattle() closes it again only if it
    // still counts as open or active.
    Close();
    hud->LeaveBattle();
    leaving_ = false;  // the guard covers the leaving itself; the next battle leaves again
}

// ---------------------------------------------------------------------------------------------------
// The HUD

BattleHud::~BattleHud() { Unbind(); }

// The HUD lives on a child node of the panel and is owned by it, so callers must not delete the
// pointer. When Bind() fails, the node is removed again and the result is null.
BattleHud* BattleHud::Create(BattlePanel& panel, BattleHudServices services) {
    engine::Node* node = panel.GetNode().CreateChild("BattleHud");
    auto* hud = node->AddComponent<BattleHud>();
    if (!hud->Bind(panel, std::move(services))) {
        node->DestroyImmediate();
        return nullptr;
    }
    return hud;
}

// Both this and the destructor call Unbind(), which may run repeatedly: it only drops the token
// and the pointer.
void BattleHud::OnDetach() { Unbind(); }

void BattleHud::Unbind() {
    // The field may already be gone (it sits on a parent node, whose components go first), so its
    // events are not touched: the listeners hold the token and fall silent once it is released.
    alive_.reset();
    panel_ = nullptr;
}

// Connects the HUD to one panel: fills in default services, loads and checks the layouts, then
// wires the menu, the result screen and the panel's events. On failure it logs, unbinds and
// returns false before any event listener is added.
bool BattleHud::Bind(BattlePanel& panel, BattleHudServices services) {
    // Drops the old token first, so listeners left by an earlier Bind() fall silent and do not act
    // next to the new ones.
    Unbind();
    panel_ = &panel;
    services_ = std::move(services);
    // Must be read before the next line fills in a silent default, or it would always be true.
    const bool ownSound = static_cast<bool>(services_.playSound);
    if (!services_.playSound) services_.playSound = [](enSoundType, bool) {};
    if (!services_.showPrompt) {
        services_.showPrompt = [](std::string_view text, bool isError) { GameCore::Services().ShowPrompt(text, isError); };
    }
    if (!services_.fillItemCell) {
        services_.fillItemCell = [](engine::Node& cell, int itemId, int count) {
            const ItemData* item = GameDatas::FindItemData(itemId);
            if (auto* img = ComponentAt<engine::Image>(&cell, "ItemBkImage/ItemImage")) {
                img->SetPicture("ItemImages/" + std::to_string(itemId));
            }
            if (auto* frame = ComponentAt<engine::Image>(&cell, "ItemBkImage")) {
                // An item missing from the data still gets a cell, with frame 0 and an empty name.
                const int q = item ? static_cast<int>(item->itemQuality) : 0;
                frame->SetPicture("ArrayPanelHeroImages/kuang_" + std::to_string(q));
            }
            SetText(ComponentAt<engine::Text>(&cell, "ItemNameText"), item ? item->itemName : std::string());
            SetText(ComponentAt<engine::Text>(&cell, "CountText"), "x" + std::to_string(count));
        };
    }
    alive_ = std::make_shared<bool>(true);
    // The listeners keep this weak copy and test it before touching the HUD. A shared copy would
    // keep the token alive and defeat Unbind().
    const std::weak_ptr<bool> alive = alive_;
    // A sound handler already on the panel is replaced only when the caller supplied one; the
    // silent default must not mute it.
    if (ownSound || !panel.playSound) {
        panel.playSound = [this, alive](enSoundType t) {
            if (!alive.expired()) PlaySound(t, true);
        };
    }
    if (services_.switchMusic) panel.playMusic = services_.switchMusic;

    engine::Node& root = GetNode();
    root.Stretch();
    // The layouts are created once, and a later Bind() reuses the same nodes.
    if (!hudRoot_) {
        hudRoot_ = engine::LayoutLoader::Instantiate(kHudLayout, &root);
        resultRoot_ = engine::LayoutLoader::Instantiate(kResultLayout, &root);
    }
    if (!hudRoot_ || !resultRoot_) {
        engine::LogError("战斗界面的布局缺失: " + std::string(!hudRoot_ ? kHudLayout : kResultLayout));
        Unbind();
        return false;
    }

    // Every part the HUD uses, found once; the handlers play their own click sounds.
    engine::Binder hud(*hudRoot_, kHudLayout);
    skillRow_ = hud.Child("SkillButtonRow");
    skillTemplate_ = hud.Child("SkillButtonRow/SkillButtonTemplate");
    controlTemplate_ = hud.Child("SkillButtonRow/ControlButtonTemplate");
    pauseImage_ = hud.Get<engine::Image>("PauseButton");
    speedImage_ = hud.Get<engine::Image>("SpeedButton");
    levelCaption_ = hud.Child("LevelCaption");
    levelText_ = hud.Get<engine::Text>("LevelCaption/Text");
    combatText_ = hud.Get<engine::Text>("CombatCaption/Text");
    timerText_ = hud.Get<engine::Text>("TimerCaption/Text");
    goldCounter_ = hud.Child("GoldCounter");
    goldText_ = hud.Get<engine::Text>("GoldCounter/Text");
    hud.OnClick("PauseButton", [this] { MenuButtonOnClick(); }, engine::kSilentClick);
    hud.OnClick("SpeedButton", [this] { OnSpeedButtonClick(); }, engine::kSilentClick);
    engine::Node* menuNode = hud.Child("MenuPanel");
    // menu_ is assigned further down; the handlers read it when clicked, not here. The same goes
    // for result_.
    hud.OnClick("MenuPanel/Window/ReturnButton", [this] { menu_->OnReturnBattleClick(); }, engine::kSilentClick);
    hud.OnClick("MenuPanel/Window/ExitButton", [this] { menu_->OnExitBattleClick(); }, engine::kSilentClick);
    hud.OnClick("MenuPanel/Window/MusicButton", [this] { menu_->OnSwitchMusicClick(); }, engine::kSilentClick);
    hud.OnClick("MenuPanel/Window/SoundButton", [this] { menu_->OnSwitchSoundEffectClick(); }, engine::kSilentClick);
    // The results are not kept, since RefreshTexts() finds these texts itself. Looking them up
    // here makes them part of the layout check below.
    hud.Get<engine::Text>("MenuPanel/Window/MusicButton/Text");
    hud.Get<engine::Text>("MenuPanel/Window/SoundButton/Text");

    engine::Binder res(*resultRoot_, kResultLayout);
    engine::Node* resultPanel = res.Child("ResultPanel");
    engine::Image* resultImage = res.Get<engine::Image>("ResultPanel/ResultImage");
    engine::Node* starRoot = res.Child("ResultPanel/StarRoot");
    engine::Node* rewardsGrid = res.Child("ResultPanel/RewardsGrid");
    engine::Node* dropTemplate = res.Child("ResultPanel/RewardsGrid/PreLevelDropItem");
    engine::Node* lostRoot = res.Child("ResultPanel/LostResultRoot");
    engine::Node* victoryRoot = res.Child("ResultPanel/VictoryResultRoot");
    engine::Text* battleTime = res.Get<engine::Text>("ResultPanel/InfoRow/BattleTimeNumText");
    engine::Text* commanderLevel = res.Get<engine::Text>("ResultPanel/InfoRow/CommanderLevelText");
    engine::Text* commanderExp = res.Get<engine::Text>("ResultPanel/InfoRow/CommanderExperienceText");
    engine::Node* newRecord = res.Child("NewRecordPanel");
    engine::Image* digit1 = res.Get<engine::Image>("NewRecordPanel/Digits/RecordNumOneImage");
    engine::Image* digit2 = res.Get<engine::Image>("NewRecordPanel/Digits/RecordNumTwoImage");
    engine::Image* digit3 = res.Get<engine::Image>("NewRecordPanel/Digits/RecordNumThreeImage");
    res.OnClick("ResultPanel", [this] { result_->OnResultPanelClick(); }, engine::kSilentClick);
    res.OnClick("NewRecordPanel", [this] { result_->OnNewRecordPanelClick(); }, engine::kSilentClick);

    // The code after this uses the nodes found above without null checks, so an incomplete layout
    // has to stop here. The roots are destroyed and cleared, which lets a later Bind() load them
    // afresh.
    if (!hud.Ok() || !res.Ok()) {
        if (!hud.Ok()) engine::LogError(hud.Error());
        if (!res.Ok()) engine::LogError(res.Error());
        hudRoot_->DestroyImmediate();
        resultRoot_->DestroyImmediate();
        hudRoot_ = resultRoot_ = nullptr;
        Unbind();
        return false;
    }

    // Looks for an existing component first, so binding again does not stack a second menu on the
    // node.
    menu_ = menuNode->GetComponent<BattlePanelMenuPanel>();
    if (!menu_) menu_ = menuNode->AddComponent<BattlePanelMenuPanel>();
    menu_->hud = this;
    menu_->RefreshTexts();
    // Esc: pause during the fight; the menu and the result screen answer it themselves.
    hudRoot_->SetCloseHandler([this] { MenuButtonOnClick(); });
    menuNode->SetCloseHandler([this] { menu_->OnBack(); });
    menuNode->SetActive(false);

    result_ = resultRoot_->GetComponent<GameOverPanel>();
    if (!result_) result_ = resultRoot_->AddComponent<GameOverPanel>();
    result_->hud = this;
    result_->resultPanelGo = resultPanel;
    result_->resultImage = resultImage;
    result_->starImageRoot = starRoot;
    result_->rewardsGrid = rewardsGrid;
    result_->preLevelDropItemGo = dropTemplate;
    result_->lostResultRootGo = lostRoot;
    result_->victoryResultRootGo = victoryRoot;
    result_->battleTimeNumText = battleTime;
    result_->commanderLevelText = commanderLevel;
    result_->commanderExperienceText = commanderExp;
    result_->newRecordPanelGo = newRecord;
    result_->RecordNumOneImage = digit1;
    result_->RecordNumTwoImage = digit2;
    result_->RecordNumThreeImage = digit3;
    // The template cell is a picture only; the result screen fills its clones.
    dropTemplate->SetActive(false);
    resultRoot_->SetCloseHandler([this] { result_->OnBack(); });
    resultRoot_->SetActive(false);
    // On the game's screen stack the menu and the result screen are screens like any other.
    if (engine::ScreenStack* stack = engine::ScreenStack::Current()) {
        stack->Adopt(*menu_);
        stack->Adopt(*result_);
    }

    panel.onShowNumber.AddListener(
        [this, alive](PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind) {
            if (!alive.expired()) ShowNumberText(unit, text, kind);
        });
    panel.onHeroEntered.AddListener([this, alive](HeroBattleUnitController& hero, SkillController* skill) {
        if (!alive.expired()) AddSkillButton(hero, skill);
    });
    panel.onGameOver.AddListener([this, alive](const BattleResultData&) {
        if (alive.expired()) return;
        // A pause menu still open when the battle ends is closed before the result screen opens.
        if (menu_ && menu_->GetNode().ActiveSelf()) menu_->Close();
        if (result_) result_->ShowCurrentPanel();
    });
    return true;
}

void BattleHud::PlaySound(enSoundType sound, bool checkSpacing) {
    if (services_.playSound) services_.playSound(sound, checkSpacing);
}

void BattleHud::ShowPrompt(std::string_view text, bool isError) {
    if (services_.showPrompt) services_.showPrompt(text, isError);
}

void BattleHud::MenuButtonOnClick() {
    // Ignored before the fight and after its end; a pause then would change a time scale that the
    // result screen manages.
    if (!panel_ || !panel_->IsRunning() || panel_->IsOver()) return;
    PlaySound(enSoundType::Cj001, true);
    if (pauseImage_) pauseImage_->SetPicture("BattlePanel/ContinueMenuButton");
    // Stops the battle clock. OnReturnBattleClick() is the counterpart and sets the picture and
    // the time scale back.
    panel_->SetTimeScale(0.0f);
    if (menu_) {
        menu_->OpenSelf();
        menu_->RefreshTexts();
    }
}

void BattleHud::OnSpeedButtonClick() {
    if (!panel_ || !panel_->IsRunning() || panel_->IsOver()) return;
    panel_->OnSwitchGameSpeedClick();
    if (speedImage_) speedImage_->SetPicture(panel_->speedButtonPicture);
    // Remembered so that Update() does not load the same picture again on the next frame.
    lastSpeedPicture_ = panel_->speedButtonPicture;
}

void BattleHud::ClearSkillRow() {
    for (engine::NodeRef& ref : skillButtons_) {
        // A button whose node has already gone gives null here and is skipped.
        if (engine::Node* n = ref.Get()) n->DestroyImmediate();
    }
    skillButtons_.clear();
    if (control_) {
        control_->GetNode().DestroyImmediate();
        // Must be cleared, because AddSkillButton() builds a new switch only when control_ is
        // null.
        control_ = nullptr;
    }
}

PreSkillButton* BattleHud::AddSkillButton(HeroBattleUnitController& hero, SkillController* skill) {
    if (!panel_ || !skillRow_) return nullptr;
    // With two or more teammates listed, the buttons already in the row belong to this battle and
    // stay.
    if (panel_->teammateBattleUnitItemList.size() <= 1) ClearSkillRow();  // a new battle's first hero
    engine::Node* node = skillTemplate_ ? skillTemplate_->Instantiate(skillRow_) : skillRow_->CreateChild("SkillButton");
    node->SetName("SkillButton" + std::to_string(skillButtons_.size()));
    node->SetActive(true);
    auto* button = node->AddComponent<PreSkillButton>();
    // Points at the HUD's own copy, which must outlive the button. It is set before SetData() so
    // the button is complete when first refreshed.
    button->services = &services_;
    button->SetData(hero, skill);
    AddClick(node, [button] { button->ClickSkillButton(); });
    skillButtons_.emplace_back(node);
    if (!control_) {
        engine::Node* c = controlTemplate_ ? controlTemplate_->Instantiate(skillRow_)
                                           : skillRow_->CreateChild("ControlButton");
        c->SetName("ControlButton");
        c->SetActive(true);
        control_ = c->AddComponent<PreControllDoSkillButton>();
        control_->panel = panel_;
        control_->services = &services_;
        AddClick(c, [this] { control_->ToggleText(); });
    }
    // New buttons are added at the end of the row, so the switch is moved behind them each time.
    control_->GetNode().SetAsLastSibling();
    control_->Refresh();
    return button;
}

std::vector<PreSkillButton*> BattleHud::SkillButtons() const {
    std::vector<PreSkillButton*> out;
    for (const engine::NodeRef& ref : skillButtons_) {
        if (engine::Node* n = ref.Get()) {
            if (auto* b = n->GetComponent<PreSkillButton>()) out.push_back(b);
        }
    }
    return out;
}

// Read from the number layer's children rather than from a list, because numbers remove themselves
// when their flight ends.
std::vector<PreNumberImageRoot*> BattleHud::Numbers() const {
    std::vector<PreNumberImageRoot*> out;
    if (!panel_ || !panel_->NumberLayer()) return out;
    for (const auto& c : panel_->NumberLayer()->Children()) {
        if (c->IsDestroyed()) continue;
        if (auto* n = c->GetComponent<PreNumberImageRoot>()) out.push_back(n);
    }
    return out;
}

PreNumberImageRoot* BattleHud::ShowNumberText(PreBattleUnitItem& unit, const std::string& text, enBattleTextType kind) {
    // A unit without a view gets no number: there would be nothing to follow, and Update() would
    // destroy it at once.
    if (!panel_ || !panel_->NumberLayer() || !panel_->UnitViewNode(unit)) return nullptr;
    engine::Node* node = panel_->NumberLayer()->CreateChild("Number");
    node->SetSize({0, 0});
    const engine::Vec3 at = unit.Position();
    // Has to come before SetNumberText(), which takes this position as the start of the flight.
    node->SetAnchoredPosition({at.x, at.y + kNumberRaise});
    auto* number = node->AddComponent<PreNumberImageRoot>();
    // Drift from the HUD's own random source, so drawing numbers never changes the battle's draws.
    std::uniform_int_distribution<int> drift(-80, 79);
    // Both ends of the range are included. A draw of -80 moves the number 8 units to the left in
    // 0.1 seconds.
    number->SetNumberText(unit, text, kind, drift(driftRandom_));
    return number;
}

void BattleHud::LeaveBattle() {
    if (!panel_) return;
    // Read before ExitBattle() cleans up, so the return screen hears about the battle being left.
    const enBattleType type = panel_->battleType;
    const int para = panel_->battlePara;
    if (menu_) {
        // Either sign is enough: the menu may be open as a screen or merely have its node switched
        // on.
        if (menu_->GetNode().ActiveSelf() || menu_->IsOpen()) menu_->Close();
        menu_->ResetSwitches();
    }
    if (pauseImage_) pauseImage_->SetPicture("BattlePanel/PauseMenuButton");
    ClearSkillRow();
    if (goldCounter_) goldCounter_->SetActive(false);
    if (result_ && (result_->IsOpen() || result_->GetNode().ActiveSelf())) result_->Close();
    panel_->ExitBattle();  // clean-up, panel hidden, speed 1, time scale 1
    if (services_.switchMusic) services_.switchMusic(enSoundType::Yy001);
    if (services_.openReturnScreen) services_.openReturnScreen(type, para);
    // Set once more after the callbacks, so the next screen runs at normal speed whatever they
    // did.
    panel_->gameSpeed = 1.0f;
    panel_->SetTimeScale(1.0f);
}

void BattleHud::Update(const engine::FrameTime&) {
    if (!panel_) return;
    if (levelText_) {
        levelText_->SetText(panel_->levelCaption);
        if (levelCaption_) {
            // The caption's backing grows with its text. A text 180 wide gives 280 on a game level
            // and 230 in a dungeon.
            const float margin = panel_->IsDungeons() ? 50.0f : 100.0f;
            levelCaption_->SetSize({margin + levelText_->PreferredWidth(), levelCaption_->Size().y});
        }
    }
    if (combatText_) combatText_->SetText(panel_->combatCaption);
    if (timerText_) timerText_->SetText(panel_->timerCaption);
    const bool gold = panel_->IsDungeons() && panel_->GetDungeonsType() == enDungeonsType::GoldDungeons &&
                      panel_->IsRunning();
    if (goldCounter_) {
        // Switched only when the state changes, not every frame.
        if (goldCounter_->ActiveSelf() != gold) goldCounter_->SetActive(gold);
        if (gold && goldText_) {
            goldText_->SetText(panel_->goldCaption);
            goldCounter_->SetSize({goldText_->PreferredWidth() + 50.0f, goldCounter_->Size().y});
        }
    }
    // Catches speed changes made elsewhere than by the button. An empty name means no picture has
    // been chosen, and the current one stays.
    if (speedImage_ && panel_->speedButtonPicture != lastSpeedPicture_ && !panel_->speedButtonPicture.empty()) {
        speedImage_->SetPicture(panel_->speedButtonPicture);
        lastSpeedPicture_ = panel_->speedButtonPicture;
    }
    // Repainted every frame, so the switch also follows a change made directly on the panel.
    if (control_) control_->Refresh();
}
