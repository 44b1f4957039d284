/*
 * Shows the campaign one chapter at a time as a row of level nodes and leads from a tapped node
 * through the level detail to the formation screen. OnEnter derives the player's next level and
 * its chapter from the pass records, and InitLevelItem fills the row for that chapter, reusing
 * groups built earlier. A tap goes from PreLevelItem to SelectLevelItem, which fills the detail,
 * scrolls the row and moves the highlight. The row's width and offset depend on gridWidth,
 * passLevelWidth and isShowDetail, and a change to them shows only once ApplyRowGeometry has run.
 */
#include "screens/campaign/AncientBattlePanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/campaign/LevelDetailPanel.h"
#include "screens/hero/ArrayingHeroPanel.h"
#include "screens/progress/TowerSkinPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(AncientBattlePanel)

namespace {

// Ids start at 1, hence the minus one: level 20 gives 19 / 20 + 1 = 1 and level 21 gives 2. The
// clamp keeps ids outside 1 to 1000 on a real chapter.
int ChapterOf(int levelId) { return std::clamp((levelId - 1) / AncientBattlePanel::kLevelsPerChapter + 1, 1, AncientBattlePanel::kChapters); }

const LevelData* FindLevel(int levelId) { return GameDatas::levelDatas.find(levelId); }

// Goes to `name` when this program has that screen; otherwise the screen only closes.
void LeaveTo(engine::Screen& from, const char* name, int backMode) {
    // Without a stack there is nothing to go back through, so that case closes the screen as well.
    if (from.Stack() != nullptr && engine::ScreenRegistry::Find(name) != nullptr) {
        from.Stack()->BackTo(name, engine::ScreenArgs(backMode));
    } else {
        from.Close();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// PreLevelItem

bool PreLevelItem::Bind(engine::Node& node) {
    engine::Binder binder(node, "ui/AncientBattlePanel (level node)");
    preLevelItemName = binder.Get<engine::Text>("NameText");
    OneStar = binder.Get<engine::Image>("Stars/OneStar");
    TwoStar = binder.Get<engine::Image>("Stars/TwoStar");
    ThreeStar = binder.Get<engine::Image>("Stars/ThreeStar");
    selectBgImage = binder.Child("SelectBgImage");
    crossTime = binder.Get<engine::Text>("CrossTime");
    preCrossLevelItemImage = binder.Child("Badge/CrossImage");
    levelNumText = binder.Get<engine::Text>("Badge/NumText");
    binder.OnClick("Badge", [this] { OnPreLevelItemClick(); });
    // The lookups above are checked together here, so the pointers may be used only after Bind has
    // returned true.
    if (!binder.Ok()) {
        engine::LogError(binder.Error());
        return false;
    }
    return true;
}

void PreLevelItem::ShowPreLevelItemMessage(const LevelData& levelData) {
    level = &levelData;
    preLevelItemName->SetText(levelData.levelName);
    // Shifting by one before and after the remainder makes the last level of a chapter 20 instead
    // of 0: level 40 gives 39 % 20 + 1 = 20.
    const int number = (levelData.levelId - 1) % AncientBattlePanel::kLevelsPerChapter + 1;
    levelNumText->SetText(std::to_string(number));
    const PlayerLevelData* record = PlayerDatas::playerLevelDatas.find(levelData.levelId);
    // A level without a record counts as zero stars. The clamp keeps the three comparisons below
    // within what the node can show.
    const int stars = record != nullptr ? std::clamp(record->passStar(), 0, 3) : 0;
    OneStar->GetNode().SetActive(stars >= 1);
    TwoStar->GetNode().SetActive(stars >= 2);
    ThreeStar->GetNode().SetActive(stars >= 3);
    // Having a record is what counts as passed, whatever its stars. Nodes are refilled for other
    // chapters, so the badge mark and the time must be switched off as well as on.
    preCrossLevelItemImage->SetActive(record != nullptr);
    crossTime->GetNode().SetActive(record != nullptr);
    if (record != nullptr) crossTime->SetText(AncientBattlePanel::CrossTimeText(record->minTime));
}

void PreLevelItem::OnPreLevelItemClick() {
    // The level stays null until the node has been filled once, and a tap before that does
    // nothing.
    if (panel != nullptr && level != nullptr) panel->SelectLevelItem(*this);
}

void PreLevelItem::SetSelected(bool selected) {
    if (selectBgImage != nullptr) selectBgImage->SetActive(selected);
}

// ---------------------------------------------------------------------------------------------------
// LevelItemGroups

bool LevelItemGroups::Bind(engine::Node& node, AncientBattlePanel& panel) {
    bool ok = true;
    for (int i = 0; i < AncientBattlePanel::kGroupSize; ++i) {
        imageHidden[i] = node.Find("ImageHidden" + std::to_string(i));
        engine::Node* item = node.Find("Node" + std::to_string(i));
        // A missing child does not end the loop, so one run logs the faults of all five positions.
        // The array slots may then be null, and InitLevelItem discards a group whose Bind returned
        // false.
        if (imageHidden[i] == nullptr || item == nullptr) {
            engine::LogError("layout ui/AncientBattlePanel: the level group lacks node or pass mark " + std::to_string(i));
            ok = false;
            continue;
        }
        auto* cell = item->AddComponent<PreLevelItem>();
        cell->panel = &panel;
        // Bind stands on the left of the && so that it still runs for this cell when an earlier
        // one has failed.
        ok = cell->Bind(*item) && ok;
        preLevelItems[i] = cell;
    }
    return ok;
}

void LevelItemGroups::SetlevelItemGooupsLevelData(const std::array<const LevelData*, 5>& levels, int g, int chapter) {
    // Needs a group whose Bind succeeded, since the node pointers are used unchecked. The
    // highlight is cleared because the same nodes serve every chapter.
    for (int i = 0; i < AncientBattlePanel::kGroupSize; ++i) {
        if (levels[i] != nullptr) preLevelItems[i]->ShowPreLevelItemMessage(*levels[i]);
        preLevelItems[i]->SetSelected(false);
    }
    // Pass marks: every mark before the chapter of the last passed level, none after it, and in it one
    // per passed level.
    const int passed = static_cast<int>(PlayerDatas::playerLevelDatas.size());
    int lastChapter = 1;
    if (passed > 0) lastChapter = ChapterOf(PlayerDatas::playerLevelDatas.entry(PlayerDatas::playerLevelDatas.size() - 1).first);
    for (int j = 0; j < AncientBattlePanel::kGroupSize; ++j) {
        bool shown = false;
        if (chapter < lastChapter) {
            shown = true;
        } else if (chapter == lastChapter) {
            // Example: with 27 records and the last one in chapter 2, 27 - 20 = 7 levels count
            // here. In group 2 the node j = 1 has index 5 + 1 = 6 and gets its mark, while j = 2
            // has index 7 and does not.
            const int inChapter = passed - AncientBattlePanel::kLevelsPerChapter * (lastChapter - 1);
            shown = AncientBattlePanel::kGroupSize * (g - 1) + j < inChapter;
        }
        imageHidden[j]->SetActive(shown);
    }
}

// ---------------------------------------------------------------------------------------------------
// AncientBattlePanel

AncientBattlePanel::AncientBattlePanel() {
    for (int c = 1; c <= kChapters; ++c) levelChapterTextArrays[c - 1] = ChapterNumeral(c);
}

std::string AncientBattlePanel::ChapterNumeral(int chapter) {
    static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    // The digit table covers 1 to 99; other numbers are written in plain digits.
    if (chapter <= 0 || chapter >= 100) return std::to_string(chapter);
    const int tens = chapter / 10, units = chapter % 10;
    std::string text;
    // A single ten is written without a leading digit, so 10 is "十" and 12 is "十二", while 21
    // becomes "二十一".
    if (tens > 1) text += kDigits[tens];
    if (tens > 0) text += "十";
    if (units > 0) text += kDigits[units];
    return text;
}

std::string AncientBattlePanel::ChapterCaption(int chapter) const {
    const int c = std::clamp(chapter, 1, kChapters);
    return "第 " + levelChapterTextArrays[c - 1] + " 章";
}

std::string AncientBattlePanel::CrossTimeText(float minTime) {
    double t = static_cast<double>(minTime);
    // NaN, infinite and negative times become 0, and the cap below limits the text to "99999.0 S".
    // This also keeps the conversion to an integer in range.
    if (!std::isfinite(t) || t < 0.0) t = 0.0;
    t = std::min(t, 99999.0);
    // nearbyint rounds halves to even in the default rounding mode: 57.25 -> 57.2.
    const long long tenths = static_cast<long long>(std::nearbyint(t * 10.0));
    char buffer[32];
    // The integer is split into whole and tenth, 572 into 57 and 2, so printf does no second
    // rounding.
    std::snprintf(buffer, sizeof buffer, "%lld.%lld S", tenths / 10, tenths % 10);
    return buffer;
}

float AncientBattlePanel::OffsetForLevel(int levelId) {
    // The last level of a chapter has remainder 0, for which the group count below would come out
    // as 0 gaps, so it has an offset of its own.
    if (levelId % kLevelsPerChapter == 0) return kLastLevelOffset;
    const int inChapter = (levelId - 1) % kLevelsPerChapter;
    const int groupsBefore = (levelId % kLevelsPerChapter - 1) / kGroupSize;
    // Example: level 7 has six nodes and one full group before it, which gives -384 * 6 - 100 +
    // 450 = -1954. Level 1 gives +450.
    return -kNodeStep * static_cast<float>(inChapter) - kGroupGap * static_cast<float>(groupsBefore) + kRowLead;
}

int AncientBattlePanel::CollectedStars() {
    long long stars = 0;
    // The clamp to 0 through 3 is the one the nodes use, so the total agrees with the stars shown
    // on them.
    for (const auto& [id, record] : PlayerDatas::playerLevelDatas) stars += std::clamp(record.passStar(), 0, 3);
    return static_cast<int>(std::min<long long>(stars, 1 << 30));
}

int AncientBattlePanel::HighestPassedLevel() {
    int highest = 0;
    // Takes the maximum over the ids and so does not depend on the order of the records.
    for (const auto& [id, record] : PlayerDatas::playerLevelDatas) highest = std::max(highest, id);
    return highest;
}

bool AncientBattlePanel::IsLevelOpen(const LevelData& level) {
    // Both conditions must hold: enough stars in total, and no level skipped beyond the highest
    // passed one. Without records the highest is 0, so the second condition lets level 1 through
    // but not level 2.
    return CollectedStars() >= level.playerStarLevel && level.levelId <= HighestPassedLevel() + 1;
}

void AncientBattlePanel::OnBind(engine::Binder& binder) {
    binder.OnClick("TopBar/BackButton", [this] { OnBackButtonClick(); });
    // The tower skin screen plays the click as it opens.
    binder.OnClick("TopBar/TowerSkinButton", [this] { OnTowerSkinPanelClick(); }, engine::kSilentClick);
    chapterText = binder.Get<engine::Text>("TopBar/ChapterText");
    playerGradeText = binder.Get<engine::Text>("TopBar/PlayerGrade/Text");
    levelRow = binder.Get<engine::ScrollList>("LevelRow");
    grid = binder.Child("LevelRow/Content");
    levelItemGroups = binder.Child("LevelRow/Content/LevelItemGroups");
    previousChapterButton = binder.Child("PreviousChapterButton");
    nextChapterButton = binder.Child("NextChapterButton");
    binder.OnClick("PreviousChapterButton", [this] { OnPreviousChapterButtonClick(); });
    binder.OnClick("NextChapterButton", [this] { OnNextChapterButtonClick(); });
    if (levelItemGroups != nullptr) {
        // The template itself stays hidden; InitLevelItem makes copies of it and activates those.
        levelItemGroups->SetActive(false);
        groupWidth_ = levelItemGroups->Size().x;
        // Chosen so that width plus spacing is 384 * 5 + 100 = 2020 whatever the template's width.
        // The row offsets assume this step between groups.
        groupSpacing_ = kNodeStep * kGroupSize + kGroupGap - groupWidth_;
    }
}

void AncientBattlePanel::ShowPanel(int backMode) { OpenSelf(engine::ScreenArgs(backMode)); }

void AncientBattlePanel::OnEnter(const engine::ScreenArgs& args) {
    back = args.back;
    // Cleared before InitLevelItem, which lays the row out and would otherwise add the detail's
    // extra width.
    isShowDetail = false;
    preLevelItem = nullptr;
    const auto& records = PlayerDatas::playerLevelDatas;
    const LevelData* next = nullptr;
    if (records.empty()) {
        next = FindLevel(1);
    } else {
        const int last = records.entry(records.size() - 1).first;
        const int passed = static_cast<int>(records.size());
        // The level after the last record is next; once 1000 levels have records, the last one
        // itself is kept.
        next = FindLevel(passed < kLevelCount ? last + 1 : last);
        // A record of a level the tables do not know (or the last one) falls back to a level that exists.
        if (next == nullptr) next = FindLevel(last);
        if (next == nullptr) next = FindLevel(std::clamp(passed + 1, 1, kLevelCount));
    }
    // Last resort is the first level of the table. With an empty table leveData stays null and
    // chapter 1 is used.
    if (next == nullptr && !GameDatas::levelDatas.empty()) next = &GameDatas::levelDatas.begin()->second;
    leveData = next;
    levelChapter = leveData != nullptr ? std::clamp(leveData->levelChapter, 1, kChapters) : 1;
    InitLevelItem();
}

void AncientBattlePanel::OnExit() {
    // There may be no stack or no detail at this point, hence the null checks before closing it.
    levelDetailPanel = Stack() != nullptr ? Stack()->Find<LevelDetailPanel>() : nullptr;
    if (levelDetailPanel != nullptr && levelDetailPanel->IsOpen()) levelDetailPanel->Close();
    isShowDetail = false;
}

void AncientBattlePanel::InitLevelItem() {
    playerGradeText->SetText(std::to_string(PlayerDatas::playerLevel()));
    chapterText->SetText(ChapterCaption(levelChapter));
    // The chapter's levels in table order, in groups of five; a last incomplete group is not shown.
    std::vector<const LevelData*> kept;
    for (const auto& [id, level] : GameDatas::levelDatas) {
        if (level.levelChapter == levelChapter) kept.push_back(&level);
    }
    // Integer division drops the remainder: 20 levels make 4 groups, 13 would make 2 and leave
    // three levels out.
    const std::size_t groupCount = kept.size() / kGroupSize;
    while (groups_.size() < groupCount) {
        engine::Node* node = levelItemGroups->Instantiate(grid);
        node->SetName("LevelItemGroups" + std::to_string(groups_.size() + 1));
        auto* group = node->AddComponent<LevelItemGroups>();
        if (!group->Bind(*node, *this)) {
            node->DestroyImmediate();
            // The loop must end here: the list has not grown, so its condition would stay true and
            // the same failure would repeat without end.
            break;
        }
        groups_.push_back(group);
    }
    // The highlighted node is about to show another level, so its highlight must not carry over.
    if (preLevelItem != nullptr) preLevelItem->SetSelected(false);
    preLevelItem = nullptr;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        engine::Node& node = groups_[g]->GetNode();
        // Groups left from a chapter with more levels are hidden rather than destroyed, ready for
        // reuse.
        const bool shown = g < groupCount;
        node.SetActive(shown);
        if (!shown) continue;
        std::array<const LevelData*, 5> five{};
        for (int i = 0; i < kGroupSize; ++i) five[i] = kept[g * kGroupSize + i];
        node.SetAnchoredPosition({static_cast<float>(g) * (groupWidth_ + groupSpacing_), node.AnchoredPosition().y});
        groups_[g]->SetlevelItemGooupsLevelData(five, static_cast<int>(g) + 1, levelChapter);
    }
    const float groups = static_cast<float>(groupCount);
    // There is one spacing fewer than there are groups: with a width of 1920 and a spacing of 100,
    // four groups take 7680 + 300 = 7980.
    gridWidth = groupCount > 0 ? groupWidth_ * groups + groupSpacing_ * (groups - 1.0f) : 0.0f;
    // Offset: the player's next level in view on its own chapter, else the start of the row.
    passLevelWidth = 0.0f;
    // With levels passed in sequence, p is also the zero-based position of the next level in its
    // chapter. 27 records give p = 7 and an offset of -384 * 7 - 100 + 450 = -2338, the same as
    // OffsetForLevel(28). When p is 0 the chapter is untouched and the row stays at its start.
    const int p = static_cast<int>(PlayerDatas::playerLevelDatas.size()) % kLevelsPerChapter;
    if (leveData != nullptr && levelChapter == leveData->levelChapter && p != 0) {
        passLevelWidth = -kNodeStep * static_cast<float>(p) - kGroupGap * static_cast<float>(p / kGroupSize) + kRowLead;
    }
    ApplyRowGeometry();
    previousChapterButton->SetActive(levelChapter > 1);
    nextChapterButton->SetActive(levelChapter < kChapters);
}

void AncientBattlePanel::ApplyRowGeometry() {
    if (grid == nullptr) return;
    // The extra width lets the row scroll far enough to bring its last nodes out from under the
    // detail.
    const float width = gridWidth + (isShowDetail ? kDetailExtraWidth : 0.0f);
    grid->SetSizeDelta({width, grid->SizeDelta().y});
    grid->SetAnchoredPosition({passLevelWidth, grid->AnchoredPosition().y});
    // A scroll still under way would move the row off the position just set.
    if (levelRow != nullptr) levelRow->StopMovement();
}

void AncientBattlePanel::OnPreviousChapterButtonClick() {
    if (levelChapter <= 1) return;
    --levelChapter;
    // Closing the detail first clears isShowDetail, so InitLevelItem lays out the new chapter
    // without the extra width.
    OnCloseLevelDetailPanleClick();
    InitLevelItem();
}

void AncientBattlePanel::OnNextChapterButtonClick() {
    if (levelChapter >= kChapters) return;
    ++levelChapter;
    OnCloseLevelDetailPanleClick();
    InitLevelItem();
}

LevelDetailPanel* AncientBattlePanel::Detail() {
    // Looked up on each call instead of trusting the stored pointer; the result is null without a
    // stack.
    levelDetailPanel = Stack() != nullptr ? Stack()->Get<LevelDetailPanel>() : nullptr;
    return levelDetailPanel;
}

void AncientBattlePanel::SelectLevelItem(PreLevelItem& item) {
    if (item.level == nullptr) return;
    // Runs before the new offset is set, so its own layout still uses the old one; the second
    // ApplyRowGeometry below moves the row to the tapped level.
    ShowDetailPanel(*item.level);
    passLevelWidth = OffsetForLevel(item.level->levelId);
    ApplyRowGeometry();
    // The old highlight goes off before the new one goes on, so tapping the highlighted node again
    // leaves it lit.
    if (preLevelItem != nullptr) preLevelItem->SetSelected(false);
    preLevelItem = &item;
    item.SetSelected(true);
}

void AncientBattlePanel::ShowDetailPanel(const LevelData& level) {
    LevelDetailPanel* detail = Detail();
    if (detail == nullptr) return;
    // Set only once a detail exists, so that the row is not widened for a panel that cannot
    // appear.
    isShowDetail = true;
    // OnBeginBattleButtonClick reads this later to know which level to start.
    chooseLevelData = &level;
    ApplyRowGeometry();
    // Captions and the enemy power.
    detail->levelChapterText->SetText(ChapterCaption(ChapterOf(level.levelId)));
    // Matches the number on the node's badge: 40 gives 20 and 41 gives 1.
    const int number = level.levelId % kLevelsPerChapter == 0 ? kLevelsPerChapter : level.levelId % kLevelsPerChapter;
    detail->levelText->SetText(std::to_string(number) + " 关卡");
    detail->chapterBattleValue->SetText(std::to_string(GameCore::GetGameLevelZhanLi(level.levelId)));
    // Rewards for three, two and one stars.
    for (int stars = 3; stars >= 1; --stars) detail->FillRewards(stars, level);
    // Condition and whether the level is open.
    const int collected = CollectedStars();
    detail->beginBattleConditionTip->SetText("挑战条件：" + std::to_string(collected) + " / " +
                                             std::to_string(level.playerStarLevel) + "星");
    detail->beginBattleConditionTip->color =
        collected >= level.playerStarLevel ? LevelDetailPanel::kConditionMetColor : LevelDetailPanel::kConditionShortColor;
    // The condition text and its colour look at the stars alone, while this also needs the
    // preceding levels passed. The condition can therefore show as met on a level that is still
    // closed.
    detail->SetOpen(IsLevelOpen(level));
    // When the detail is already up, tapping another node just refills it in place.
    if (!detail->IsOpen()) detail->OpenSelf(engine::ScreenArgs(0));
}

void AncientBattlePanel::OnCloseLevelDetailPanleClick() {
    levelDetailPanel = Stack() != nullptr ? Stack()->Find<LevelDetailPanel>() : nullptr;
    // Cleared before the layout so that the extra width goes away. passLevelWidth is left as it
    // is, which keeps the row at the level last tapped.
    isShowDetail = false;
    ApplyRowGeometry();
    if (levelDetailPanel != nullptr && levelDetailPanel->IsOpen()) levelDetailPanel->Close();
    if (preLevelItem != nullptr) preLevelItem->SetSelected(false);
    preLevelItem = nullptr;
}

void AncientBattlePanel::OnBeginBattleButtonClick() {
    if (chooseLevelData == nullptr) return;
    // The choice is held in a local before the detail closes, so the level handed to the formation
    // screen does not depend on what closing does.
    const LevelData* level = chooseLevelData;
    OnCloseLevelDetailPanleClick();
    // If the formation screen is not registered, the click ends with the detail closed and this
    // screen still showing.
    if (Stack() == nullptr || engine::ScreenRegistry::Find(kFormationScreen) == nullptr) return;
    if (auto* formation = Stack()->Get<ArrayingHeroPanel>()) formation->ShowPanel(level, 0);
}

void AncientBattlePanel::OnTowerSkinPanelClick() {
    auto* towerSkins = Stack() != nullptr && engine::ScreenRegistry::Find(kTowerSkinScreen) != nullptr
                           ? Stack()->Get<TowerSkinPanel>()
                           : nullptr;
    if (towerSkins == nullptr) {
        // The button is bound with a silent click because the tower skin screen makes the sound.
        // When that screen is not available, the sound has to be played here.
        SoundController::PlayButtonSound();
        PromptPanel::Show(kNotYetOpen, false);
        return;
    }
    // Opened over this screen, which keeps its chapter and row for the return.
    OnCloseLevelDetailPanleClick();
    towerSkins->DoSelectTowerSkin();
}

void AncientBattlePanel::OnBackButtonClick() {
    OnCloseLevelDetailPanleClick();
    // If the task screen is not registered, the way back leads to the hub, and LeaveTo closes this
    // screen when the hub is not registered either.
    if (back == 1 && engine::ScreenRegistry::Find(kTaskScreen) != nullptr) {
        LeaveTo(*this, kTaskScreen, 0);
    } else {
        LeaveTo(*this, kHubScreen, 0);
    }
}
