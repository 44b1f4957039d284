#pragma once
// The sanctuary: the talent tree, one cell per talent with its level out of the most, marked locked,
// unlocked or full, and the player's free talent points. A cell opens the upgrade panel (spends points),
// the full-level panel or the locked-talent panel.
//
// Layouts: "ui/SanctuaryPanel" ("TopBar/BackButton", "TopBar/Points/TalentNumber", "Tree" with the cell
// template "Tree/PreTalentItem"), "ui/PreTalentItem", "ui/TalentAddPanel", and "ui/TalentMaxPanel" /
// "ui/TalentUnlockingPanel" (both the "ui/TalentInfoPanel" window).
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Screen.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class TalentData;

// The shared texts of the talent panels.
struct TalentTexts {
    // By enTalentGainType value.
    static const std::vector<std::string>& talentNames();
    static std::string Name(const TalentData& td);
    // The cell's caption: who ("近战", "远程", "全体") and the name (names of 己方/敌方 gains say who).
    static std::string Caption(const TalentData& td);
    // Who the talent works on: "上阵近战战神", "上阵远程战神", "全体上阵boss" or "全体上阵战神".
    static std::string Target(const TalentData& td);
    // Target + name + "+ " + (gain at that level x 100) + "%"; a level without a gain reads 0.
    static std::string Effect(const TalentData& td, int level);
    static std::string IconPath(const TalentData& td);
    // The player's level of the talent (0 when not held).
    static int PlayerLevel(const TalentData& td);
};

class PreTalentItem : public engine::Component {
public:
    engine::Image* talentImage = nullptr;
    engine::Text* talentCurrentGradeText = nullptr;
    engine::Text* talentMaxGradeText = nullptr;
    engine::Text* talentName = nullptr;
    engine::Image* bgImage = nullptr;
    const TalentData* td = nullptr;

    bool Bind();
    void setDatas(const TalentData& talent);
    void OnPreTalentItemClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreTalentItem>(); }
    const char* TypeName() const override { return "PreTalentItem"; }

private:
    bool bound_ = false;
};

class SanctuaryPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "SanctuaryPanel";
    static constexpr const char* kLayout = "ui/SanctuaryPanel";

    std::vector<PreTalentItem*> preTalentItems;
    engine::Text* talentNumber = nullptr;

    void ShowPanle() { OpenSelf(); }
    void ReFreshPanel();
    void OnBackButtonCick();

    const char* ScreenName() const override { return kScreenName; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs&) override { ReFreshPanel(); }
    void OnResume() override { ReFreshPanel(); }
    bool OnBack() override {
        OnBackButtonCick();
        return true;
    }

private:
    void BuildCells();
    engine::Node* tree_ = nullptr;
    engine::Node* template_ = nullptr;
};

class TalentAddPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "TalentAddPanel";
    static constexpr const char* kLayout = "ui/TalentAddPanel";

    engine::Image* talentImage1 = nullptr;
    engine::Image* talentImage2 = nullptr;
    engine::Text* talentNameText1 = nullptr;
    engine::Text* talentNameText2 = nullptr;
    engine::Text* talentLevelText1 = nullptr;
    engine::Text* talentLevelText2 = nullptr;
    engine::Text* talentRemarkText1 = nullptr;
    engine::Text* talentRemarkText2 = nullptr;
    engine::Text* needTalentText = nullptr;
    const TalentData* td = nullptr;

    void ShowPanle(const TalentData& talent);
    void OnTalentAddButtonClick();
    void OnTalentCancelButtonClick() { Close(); }
    void OnExistButtonClick() { Close(); }

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;

private:
    void Fill();
};

// The full-level and the locked-talent panels: the same window, different texts.
class TalentInfoPanel : public engine::Screen {
public:
    engine::Image* talentImage = nullptr;
    engine::Text* talentnameTip = nullptr;
    engine::Text* talentRemark = nullptr;
    engine::Text* hint = nullptr;
    const TalentData* td = nullptr;

    void OnExistButtonClick() { Close(); }

    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
};

class TalentMaxPanel : public TalentInfoPanel {
public:
    static constexpr const char* kScreenName = "TalentMaxPanel";
    static constexpr const char* kLayout = "ui/TalentMaxPanel";
    void ShowPanle(const TalentData& talent);
    const char* ScreenName() const override { return kScreenName; }
};

class TalentUnlockingPanel : public TalentInfoPanel {
public:
    static constexpr const char* kScreenName = "TalentUnlockingPanel";
    static constexpr const char* kLayout = "ui/TalentUnlockingPanel";
    void ShowPanle(const TalentData& talent);
    const char* ScreenName() const override { return kScreenName; }
};
