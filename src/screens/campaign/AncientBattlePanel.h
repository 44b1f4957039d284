#pragma once
// The campaign screen: 50 chapters of 20 levels (level ids 1 ... 1000; chapter c holds 20(c-1)+1 ... 20c),
// one chapter at a time as a horizontal row of level nodes in groups of five. A node shows the level's
// name and, once passed, its best time and stars; a tap opens the level detail (LevelDetailPanel) with
// the enemy power, the rewards for one, two and three stars and the challenge condition. The detail's
// start button, usable only while the level is open, leads to the formation screen.
//
// Opened with ScreenArgs(back): back 0 leads to the main hub ("StartGamePanel"), 1 to the task screen
// ("RoadOfGuidancePanel"). Other screens open it by name:
//   Open("AncientBattlePanel", engine::ScreenArgs(0));
//
// Layout "ui/AncientBattlePanel": "TopBar/BackButton", "TopBar/ChapterText", "TopBar/PlayerGrade/Text",
// "TopBar/TowerSkinButton", "LevelRow" (a horizontal ScrollList) with "LevelRow/Content" (the row of
// groups) and the inactive group template "LevelRow/Content/LevelItemGroups" (nodes "Node0" ... "Node4",
// pass marks "ImageHidden0" ... "ImageHidden4"), "PreviousChapterButton", "NextChapterButton".
#include <array>
#include <string>
#include <vector>

#include "engine/Screen.h"

namespace engine {
class Image;
class Node;
class ScrollList;
class Text;
}  // namespace engine

class LevelData;
class AncientBattlePanel;
class LevelDetailPanel;

// One level node of the row.
class PreLevelItem : public engine::Component {
public:
    const LevelData* level = nullptr;
    engine::Text* preLevelItemName = nullptr;
    engine::Image* OneStar = nullptr;
    engine::Image* TwoStar = nullptr;
    engine::Image* ThreeStar = nullptr;
    engine::Node* selectBgImage = nullptr;
    engine::Text* crossTime = nullptr;
    engine::Node* preCrossLevelItemImage = nullptr;
    engine::Text* levelNumText = nullptr;  // the level's number in its chapter, on the badge
    AncientBattlePanel* panel = nullptr;

    // Finds the node's children; false when one is missing.
    bool Bind(engine::Node& node);
    // Fills the node with the level and the player's record of it (ShowPreLevelItemMessage).
    void ShowPreLevelItemMessage(const LevelData& levelData);
    void OnPreLevelItemClick();
    void SetSelected(bool selected);

    const char* TypeName() const override { return "PreLevelItem"; }
};

// A group of five level nodes with one pass mark per node.
class LevelItemGroups : public engine::Component {
public:
    std::array<engine::Node*, 5> imageHidden{};  // imageHidden0 ... imageHidden4
    std::array<PreLevelItem*, 5> preLevelItems{};

    bool Bind(engine::Node& node, AncientBattlePanel& panel);
    // Fills node i with levels[i] and shows the pass marks of group g (1-based) of the chapter.
    void SetlevelItemGooupsLevelData(const std::array<const LevelData*, 5>& levels, int g, int chapter);

    const char* TypeName() const override { return "LevelItemGroups"; }
};

class AncientBattlePanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "AncientBattlePanel";
    static constexpr const char* kLayout = "ui/AncientBattlePanel";
    static constexpr const char* kHubScreen = "StartGamePanel";
    static constexpr const char* kTaskScreen = "RoadOfGuidancePanel";
    static constexpr const char* kFormationScreen = "ArrayingHeroPanel";
    static constexpr const char* kTowerSkinScreen = "TowerSkinPanel";
    static constexpr const char* kNotYetOpen = "即将开放";
    static constexpr int kChapters = 50;
    static constexpr int kLevelsPerChapter = 20;
    static constexpr int kLevelCount = kChapters * kLevelsPerChapter;
    static constexpr int kGroupSize = 5;
    // Row offsets: each node is this wide, each group adds a gap, and the offset leaves room on the left.
    static constexpr float kNodeStep = 384.0f;
    static constexpr float kGroupGap = 100.0f;
    static constexpr float kRowLead = 450.0f;
    static constexpr float kLastLevelOffset = -7230.0f;
    // Extra row width while the detail covers the right of the screen.
    static constexpr float kDetailExtraWidth = 1000.0f;

    // ---- state ----
    int levelChapter = 1;
    const LevelData* leveData = nullptr;        // the player's next level (set when the screen opens)
    const LevelData* chooseLevelData = nullptr; // the level in the detail
    std::array<std::string, kChapters> levelChapterTextArrays;
    float passLevelWidth = 0.0f;  // horizontal offset of the node row
    float gridWidth = 0.0f;       // width of the node row
    int back = 0;
    PreLevelItem* preLevelItem = nullptr;  // the highlighted node
    bool isShowDetail = false;

    // ---- screen objects ----
    engine::Node* grid = nullptr;
    engine::Node* levelItemGroups = nullptr;  // the group template
    engine::Text* playerGradeText = nullptr;
    engine::Text* chapterText = nullptr;
    engine::Node* previousChapterButton = nullptr;
    engine::Node* nextChapterButton = nullptr;
    engine::ScrollList* levelRow = nullptr;
    LevelDetailPanel* levelDetailPanel = nullptr;  // the detail (built on first use, looked up each time)

    AncientBattlePanel();

    // Stores `back`, picks the player's next level and its chapter and opens the screen.
    void ShowPanel(int backMode);
    // Builds the row of the chapter on show.
    void InitLevelItem();
    // Opens the level detail for the level of a tapped node and scrolls the row to it.
    void SelectLevelItem(PreLevelItem& item);
    void ShowDetailPanel(const LevelData& level);

    void OnPreviousChapterButtonClick();
    void OnNextChapterButtonClick();
    void OnCloseLevelDetailPanleClick();
    void OnBeginBattleButtonClick();
    void OnTowerSkinPanelClick();
    void OnBackButtonClick();

    // ---- what the rows show (for the detail, tests and tools) ----
    // "一" ... "五十".
    static std::string ChapterNumeral(int chapter);
    // "第 一 章".
    std::string ChapterCaption(int chapter) const;
    // Best time as the node shows it: rounded half to even to one decimal, then " S".
    static std::string CrossTimeText(float minTime);
    // Row offset that brings level `levelId` into view.
    static float OffsetForLevel(int levelId);
    // Total stars collected and the highest passed level id (0 when none).
    static int CollectedStars();
    static int HighestPassedLevel();
    // Whether the level can be started now.
    static bool IsLevelOpen(const LevelData& level);
    // The groups of the chapter on show, in order.
    const std::vector<LevelItemGroups*>& Groups() const { return groups_; }

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    void OnExit() override;
    bool OnBack() override {
        OnBackButtonClick();
        return true;
    }

private:
    void ApplyRowGeometry();
    LevelDetailPanel* Detail();
    std::vector<LevelItemGroups*> groups_;  // built once, reused for every chapter
    float groupWidth_ = 1920.0f;
    float groupSpacing_ = 100.0f;
};
