/*
 * Shows the talent tree and the popups for upgrading, viewing or unlocking a talent. The tree
 * makes one cell per talent from a hidden template and refills those cells on each refresh. A
 * tapped cell compares the player's level with the maximum and asks GameCore whether an upgrade is
 * possible, then opens the matching popup. The upgrade popup spends points through GameCore and
 * refreshes the tree afterwards. Names, targets and effect lines are all built by TalentTexts, so
 * cells and popups word them alike. Levels are read from the player data each time and are not
 * cached.
 */
#include "screens/progress/SanctuaryPanel.h"

#include "data/GameDatas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/media/Format.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "shell/PanelAccess.h"
#include "shell/PromptPanel.h"

FK_REGISTER_SCREEN(SanctuaryPanel)
FK_REGISTER_SCREEN(TalentAddPanel)
FK_REGISTER_SCREEN(TalentMaxPanel)
FK_REGISTER_SCREEN(TalentUnlockingPanel)

namespace {

template <typename T>
T* Panel(engine::Screen& from) {
    // Prefers the stack the calling screen sits on and falls back to the general panel search when
    // it has none. The result can be null, so callers test it.
    return from.Stack() != nullptr ? from.Stack()->Get<T>() : FindPanel<T>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Texts

const std::vector<std::string>& TalentTexts::talentNames() {
    // A name's position is the numeric value of talentGainType, so the order here must follow that
    // enum; inserting an entry in the middle would rename the talents after it.
    static const std::vector<std::string> names{"攻击力",        "生命力",        "暴击率",       "暴击伤害",
                                                "攻击速度",      "移动速度",      "攻击距离",     "己方debuff加成",
                                                "己方buff加成",  "己方治疗加成",  "敌方debuff减成", "敌方buff减成",
                                                "敌方治疗减成"};
    return names;
}

std::string TalentTexts::Name(const TalentData& td) {
    const auto index = static_cast<std::size_t>(td.talentGainType);
    // A value outside the list gives an empty name. A negative one does too, since the cast to
    // size_t turns it into a huge index.
    return index < talentNames().size() ? talentNames()[index] : std::string();
}

std::string TalentTexts::Target(const TalentData& td) {
    // The melee and ranged types decide the target by themselves. Only for the remaining types
    // does the gain type matter, splitting enemy effects, which act on bosses, from those for the
    // player's whole team.
    switch (td.talentType) {
        case enTalentType::MeleeDamage:
        case enTalentType::MeleeDefense:
        case enTalentType::Melee:
            return "上阵近战战神";
        case enTalentType::LongDamage:
        case enTalentType::LongDefense:
        case enTalentType::Long:
            return "上阵远程战神";
        default:
            break;
    }
    const enTalentGainType g = td.talentGainType;
    if (g == enTalentGainType::EnemyDebuff || g == enTalentGainType::EnemyBuff || g == enTalentGainType::EnemyCure) {
        return "全体上阵boss";
    }
    return "全体上阵战神";
}

std::string TalentTexts::Caption(const TalentData& td) {
    const std::string target = Target(td);
    const std::string name = Name(td);
    // These comparisons rely on the exact strings returned by Target, so a change of wording there
    // must be repeated here. A melee talent for attack becomes "近战攻击力", while one for the whole
    // team becomes "全体攻击力".
    if (target == "上阵近战战神") return "近战" + name;
    if (target == "上阵远程战神") return "远程" + name;
    // "己方…" and "敌方…" say who already.
    if (name.rfind("己方", 0) == 0 || name.rfind("敌方", 0) == 0) return name;
    return "全体" + name;
}

std::string TalentTexts::Effect(const TalentData& td, int level) {
    const float* gain = td.talentGainValues.find(level);
    // Gains are stored as fractions and shown as percentages: 0.05 is multiplied by 100 and
    // formatted as 5. A level with no entry in the table is shown as a gain of 0.
    return Target(td) + Name(td) + "+ " + engine::FormatSingle(gain != nullptr ? *gain * 100.0f : 0.0f) + "%";
}

std::string TalentTexts::IconPath(const TalentData& td) {
    return "SanctuaryPanel/TalentIcon/" + std::to_string(td.talentId);
}

int TalentTexts::PlayerLevel(const TalentData& td) {
    const PlayerTalentData* held = PlayerDatas::playerTalentDatas.find(td.talentId);
    // A talent the player holds no record of counts as level 0.
    return held != nullptr ? held->talentLevel() : 0;
}

// ---------------------------------------------------------------------------------------------------
// Cell

bool PreTalentItem::Bind() {
    // The template check and each setDatas call come through here; once bound, a cell returns at
    // once and does not register its click handler again.
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreTalentItem");
    bgImage = b.Get<engine::Image>("BgImage");
    talentImage = b.Get<engine::Image>("BgImage/TalentImage");
    talentCurrentGradeText = b.Get<engine::Text>("Levels/TalentCurrentGradeText");
    talentMaxGradeText = b.Get<engine::Text>("Levels/TalentMaxGradeText");
    talentName = b.Get<engine::Text>("TalentName");
    b.OnClick("", [this] { OnPreTalentItemClick(); });
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

void PreTalentItem::setDatas(const TalentData& talent) {
    if (!Bind()) return;
    td = &talent;
    talentImage->SetPicture(TalentTexts::IconPath(talent));
    talentMaxGradeText->SetText(std::to_string(talent.maxLevel));
    talentName->SetText(TalentTexts::Caption(talent));
    const int level = TalentTexts::PlayerLevel(talent);
    talentCurrentGradeText->SetText(std::to_string(level));
    // The maximum is tested first, so a full talent gets its own look whatever the upgrade check
    // would say. Each branch sets both background and grey, because cells are reused and would
    // otherwise keep the look of an earlier refresh.
    if (level >= talent.maxLevel) {
        bgImage->SetPicture("SanctuaryPanel/TalentIcon/已满级");
        talentImage->grey = false;
    } else if (GameCore::CheckTalentUpgradeEnable(talent.talentId)) {
        bgImage->SetPicture("SanctuaryPanel/TalentIcon/已解锁");
        talentImage->grey = false;
    } else {
        bgImage->SetPicture("SanctuaryPanel/TalentIcon/未解锁");
        talentImage->grey = true;
    }
}

void PreTalentItem::OnPreTalentItemClick() {
    if (td == nullptr) return;
    auto* sanctuary = FindPanel<SanctuaryPanel>();
    if (sanctuary == nullptr) return;
    // Repeats the tests of setDatas in the same order, on current data, so the popup that opens
    // matches the look of a freshly drawn cell.
    if (TalentTexts::PlayerLevel(*td) >= td->maxLevel) {
        if (auto* p = Panel<TalentMaxPanel>(*sanctuary)) p->ShowPanle(*td);
    } else if (GameCore::CheckTalentUpgradeEnable(td->talentId)) {
        if (auto* p = Panel<TalentAddPanel>(*sanctuary)) p->ShowPanle(*td);
    } else {
        if (auto* p = Panel<TalentUnlockingPanel>(*sanctuary)) p->ShowPanle(*td);
    }
}

// ---------------------------------------------------------------------------------------------------
// Sanctuary

void SanctuaryPanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonCick(); });
    talentNumber = b.Get<engine::Text>("TopBar/Points/TalentNumber");
    tree_ = b.Child("Tree");
    template_ = b.Child("Tree/PreTalentItem");
    if (template_ != nullptr) {
        auto* cell = template_->GetComponent<PreTalentItem>();
        // Binding the template here brings a missing part to light when the screen binds, before
        // any cell is cloned from it.
        if (cell == nullptr) cell = template_->AddComponent<PreTalentItem>();
        if (!cell->Bind()) b.Report("the cell template \"Tree/PreTalentItem\" is incomplete");
        template_->SetActive(false);
    }
}

void SanctuaryPanel::BuildCells() {
    // One cell per talent of the table, made once.
    const std::size_t count = GameDatas::talentDatas.size();
    // Only the shortfall is created, so later refreshes add nothing while the table keeps its
    // size. Clones are switched on one by one because the template itself is hidden.
    while (preTalentItems.size() < count) {
        engine::Node* node = template_->Instantiate(tree_);
        node->SetName("Talent" + std::to_string(preTalentItems.size() + 1));
        node->SetActive(true);
        auto* cell = node->GetComponent<PreTalentItem>();
        if (cell == nullptr) cell = node->AddComponent<PreTalentItem>();
        preTalentItems.push_back(cell);
    }
}

void SanctuaryPanel::ReFreshPanel() {
    BuildCells();
    // The i-th cell shows the talent with id i + 1.
    for (std::size_t i = 0; i < preTalentItems.size(); ++i) {
        const TalentData* talent = GameDatas::talentDatas.find(static_cast<int>(i) + 1);
        // An id with no talent in the table hides its cell, and a later refresh shows it again if
        // the talent is found.
        preTalentItems[i]->GetNode().SetActive(talent != nullptr);
        if (talent != nullptr) preTalentItems[i]->setDatas(*talent);
    }
    // Read anew on each refresh, which is how the points spent in the upgrade popup reach the top
    // bar.
    talentNumber->SetText(std::to_string(GameCore::GetPlayerTalentPoint()));
}

void SanctuaryPanel::OnBackButtonCick() {
    if (Stack() != nullptr && engine::ScreenRegistry::Find("StartGamePanel") != nullptr) {
        Stack()->BackTo("StartGamePanel");
    } else {
        Close();
    }
}

// ---------------------------------------------------------------------------------------------------
// Upgrade panel

void TalentAddPanel::OnBind(engine::Binder& b) {
    talentImage1 = b.Get<engine::Image>("Window/Side1/TalentImage");
    talentImage2 = b.Get<engine::Image>("Window/Side2/TalentImage");
    talentNameText1 = b.Get<engine::Text>("Window/Side1/TalentNameText");
    talentNameText2 = b.Get<engine::Text>("Window/Side2/TalentNameText");
    talentLevelText1 = b.Get<engine::Text>("Window/Side1/TalentLevelText");
    talentLevelText2 = b.Get<engine::Text>("Window/Side2/TalentLevelText");
    talentRemarkText1 = b.Get<engine::Text>("Window/Side1/TalentRemarkText");
    talentRemarkText2 = b.Get<engine::Text>("Window/Side2/TalentRemarkText");
    needTalentText = b.Get<engine::Text>("Window/Cost/NeedTalentText");
    b.OnClick("Window/TalentAddButton", [this] { OnTalentAddButtonClick(); });
    b.OnClick("Window/CancelButton", [this] { OnTalentCancelButtonClick(); });
    b.OnClick("Window/ExistButton", [this] { OnExistButtonClick(); });
}

void TalentAddPanel::ShowPanle(const TalentData& talent) {
    td = &talent;
    // Fill reads td, so td has to be set first.
    Fill();
    OpenSelf();
}

void TalentAddPanel::Fill() {
    needTalentText->SetText(std::to_string(GameDatas::UpgradeNeedTalentPointCount));
    talentImage1->SetPicture(TalentTexts::IconPath(*td));
    talentImage2->SetPicture(TalentTexts::IconPath(*td));
    talentNameText1->SetText(TalentTexts::Name(*td));
    talentNameText2->SetText(TalentTexts::Name(*td));
    // The left side shows the present level and the right side the next one, for example LV 2
    // beside LV 3. This expects a talent below its maximum, which both the cell's tap and the
    // upgrade button check beforehand.
    const int level = TalentTexts::PlayerLevel(*td);
    talentLevelText1->SetText("LV " + std::to_string(level));
    talentLevelText2->SetText("LV " + std::to_string(level + 1));
    // Level 0 means not yet learned, so a fixed 0% line is written without looking up a gain for
    // it.
    talentRemarkText1->SetText(level > 0 ? TalentTexts::Effect(*td, level)
                                         : TalentTexts::Target(*td) + TalentTexts::Name(*td) + "+ 0%");
    talentRemarkText2->SetText(TalentTexts::Effect(*td, level + 1));
}

void TalentAddPanel::OnTalentAddButtonClick() {
    if (td == nullptr) return;
    const int code = GameCore::UpgradeTalent(td->talentId);
    if (code == 0) {
        PromptPanel::Show("天赋添加成功!", false);
        // The level is read again after the upgrade. With a maximum of 5, going from 3 to 4
        // refills the popup with LV 4 and LV 5, while going from 4 to 5 leaves no next level to
        // show, so the full-level popup takes its place.
        if (TalentTexts::PlayerLevel(*td) < td->maxLevel) {
            Fill();
        } else {
            Close();
            if (auto* full = Stack() != nullptr ? Stack()->Get<TalentMaxPanel>() : FindPanel<TalentMaxPanel>()) {
                full->ShowPanle(*td);
            }
        }
    } else if (code == -3) {
        // Code -3 is the result for too few talent points; the popup stays open and its texts stay
        // as they were.
        PromptPanel::Show("天赋点不足!", true);
    }
    // Runs whatever the result code was, so the cells and the point count follow the player data
    // again.
    if (auto* sanctuary = FindPanel<SanctuaryPanel>()) sanctuary->ReFreshPanel();
}

// ---------------------------------------------------------------------------------------------------
// Full-level and locked panels

void TalentInfoPanel::OnBind(engine::Binder& b) {
    // Binds the widgets for both the full-level and the locked popup, which differ only in what
    // their ShowPanle writes into them.
    talentImage = b.Get<engine::Image>("Window/TalentImage");
    talentnameTip = b.Get<engine::Text>("Window/TalentnameTip");
    talentRemark = b.Get<engine::Text>("Window/TalentRemark");
    hint = b.Get<engine::Text>("Window/Hint");
    b.OnClick("Window/ExistButton", [this] { OnExistButtonClick(); });
    b.OnClick("Bk", [this] { OnExistButtonClick(); });
}

void TalentMaxPanel::ShowPanle(const TalentData& talent) {
    td = &talent;
    talentImage->SetPicture(TalentTexts::IconPath(talent));
    talentnameTip->SetText(TalentTexts::Name(talent) + "LV " + std::to_string(talent.maxLevel));
    // Uses the table's maximum and not the player's level, so the text is right only for a talent
    // that is already full.
    talentRemark->SetText(TalentTexts::Effect(talent, talent.maxLevel));
    hint->SetText("已达到最高等级");
    OpenSelf();
}

void TalentUnlockingPanel::ShowPanle(const TalentData& talent) {
    td = &talent;
    talentImage->SetPicture(TalentTexts::IconPath(talent));
    talentnameTip->SetText(TalentTexts::Name(talent) + "LV 1");
    // The talent is still locked, so its first level is shown as a preview.
    talentRemark->SetText(TalentTexts::Effect(talent, 1));
    // Which talents open this one, in words.
    std::string needs;
    // Each entry pairs a required talent's id with the level it must reach. Ids not in the table
    // are skipped, and because the separator is added only once needs has text, a skipped entry
    // leaves no stray mark. Two entries might give "攻击力LV 3、生命力LV 2".
    for (const auto& [id, level] : talent.preTalentIds) {
        if (const TalentData* pre = GameDatas::talentDatas.find(id)) {
            if (!needs.empty()) needs += "、";
            needs += TalentTexts::Name(*pre) + "LV " + std::to_string(level);
        }
    }
    // With no requirement to name, a plain "not unlocked yet" line is shown in place of a sentence
    // with a hole in it.
    hint->SetText(needs.empty() ? std::string("尚未解锁") : "需要先将" + needs + "提升到对应等级");
    OpenSelf();
}
