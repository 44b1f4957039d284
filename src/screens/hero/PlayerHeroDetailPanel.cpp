/*
 * Drives the hero detail screen: one hero's figure, level, stars, skills, attributes and
 * equipment, and the operations that spend props on them. playerHeroData is the hero on show;
 * RefreshPanel redraws everything from it, while the narrower refresh methods redraw one section
 * after an operation. Operations open the shared prop-use window, whose uses come back through
 * PropUseRound or PropSingleUse; these have GameCore change the records and then refresh the
 * affected sections. className and zhanJiPositionId carry the context of the open window between
 * those calls. Walking left and right follows PlayerHeroPanel's current list.
 */
#include "screens/hero/PlayerHeroDetailPanel.h"

#include <algorithm>
#include <string>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "player/PlayerRecords.h"
#include "rules/GameCore.h"
#include "screens/hero/HeroEquipment.h"
#include "screens/hero/HeroScreenCommon.h"
#include "screens/hero/PlayerHeroPanel.h"
#include "screens/hero/PropUseWindow.h"
#include "shell/PreGameItem.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(PlayerHeroDetailPanel)


namespace {

constexpr const char* kCellLayout = "ui/PlayerHeroDetailPanel#Cell";
constexpr const char* kDataError = "数据出错，请联系管理员！";

// Bag position -2 marks a hero kind that is only being looked at, as OnEnter creates it. Such a
// hero gets no level or star buttons.
bool IsPreview(const PlayerHeroData& hero) { return hero.bagPosnr == -2; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Cells

bool PreHeroAttribute::Bind() {
    // Paths are relative to the cell's own node. A failed lookup is logged and returned as false,
    // because Set uses the three pointers without checking them.
    engine::Binder b(GetNode(), kCellLayout);
    attriImage = b.Get<engine::Image>("Icon");
    attriName = b.Get<engine::Text>("Name");
    attriValue = b.Get<engine::Text>("Value");
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreHeroAttribute::Set(const std::string& icon, const std::string& name, const std::string& value) {
    attriImage->SetPicture(icon);
    attriName->SetText(name);
    attriValue->SetText(value);
}

bool PreHeroDetailInnateSkill::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    skillBgImage = b.Get<engine::Image>("SkillBgImage");
    skillImage = b.Get<engine::Image>("SkillBgImage/SkillImage");
    skillName = b.Get<engine::Text>("SkillName");
    skillTypeDesc = b.Get<engine::Text>("SkillTypeDesc");
    skillDescription = b.Get<engine::Text>("SkillDescription");
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreHeroDetailInnateSkill::SetSkill(int skillId) {
    const SkillData* skill = GameDatas::skillDatas.find(skillId);
    // An id without a table entry blanks the three texts and leaves both pictures as they were.
    if (skill == nullptr) {
        skillName->SetText({});
        skillTypeDesc->SetText({});
        skillDescription->SetText({});
        return;
    }
    skillImage->SetPicture("BattlePanel/SkillButtonImages/" + std::to_string(skill->id));
    skillBgImage->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(skill->skillQuality)));
    skillName->SetText(skill->skillName);
    skillTypeDesc->SetText(CommonFunctions::GetEnumDescription(skill->resultType) + " " +
                           CommonFunctions::GetEnumDescription(skill->skillType));
    skillDescription->SetText(herosc::HighlightSkillText(skill->skillDescribe));
}

bool PreOwnedFightingSkill::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    skillBgImage = b.Get<engine::Image>("SkillBgImage");
    skillImage = b.Get<engine::Image>("SkillBgImage/SkillImage");
    skillName = b.Get<engine::Text>("SkillName");
    skillDescription2 = b.Get<engine::Text>("SkillDescription2");
    skillDescription3 = b.Get<engine::Text>("SkillDescription3");
    isChoose = b.Child("IsChoose");
    b.OnClick("ResetButton", [this] { OnResetButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreOwnedFightingSkill::SetSkill(std::shared_ptr<PlayerHeroData> heroData, std::pair<int, int> positionAndSkill) {
    playerHeroData = std::move(heroData);
    // The position and skill id are stored before the lookup, so the cell still knows its slot
    // when the skill is not in the table; its pictures and texts then stay unchanged.
    pair = positionAndSkill;
    const SkillData* skill = GameDatas::skillDatas.find(pair.second);
    if (skill == nullptr) return;
    skillBgImage->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(EnumValue(skill->skillQuality)));
    skillImage->SetPicture("BuffImages/" + std::to_string(skill->skillFeature));
    skillName->SetText(skill->skillName);
    skillName->color = herosc::QualityColor(skill->skillQuality);
    // Two labels cover all skill types: WuShenJi has its own, and everything else is shown as an
    // ordinary war skill.
    skillDescription2->SetText(skill->skillType != enSkillType::WuShenJi ? " 战技" : " 战神技");
    skillDescription3->SetText(herosc::HighlightSkillText(skill->skillDescribe));
}

void PreOwnedFightingSkill::OnResetButtonClick() {
    // The cell hands itself over because the panel needs its position and its choice mark. The
    // panel pointer is set by the code that makes the cell; without it the click does nothing.
    if (panel != nullptr) panel->OpenWashSkill(*this);
}

bool PreUnlockedFightingSkill::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    adddHeroImageTip = b.Child("AddButton/Tip");
    b.OnClick("AddButton", [this] { OnAddButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreUnlockedFightingSkill::SetSlot(std::shared_ptr<PlayerHeroData> heroData) {
    playerHeroData = std::move(heroData);
    adddHeroImageTip->SetActive(playerHeroData->IsAddNewHeroZhanJi());
}

void PreUnlockedFightingSkill::OnAddButtonClick() {
    // No cell is passed on: a new skill is requested with just the hero and the prop, whichever
    // free slot was clicked.
    if (panel != nullptr) panel->OpenAddSkill();
}

bool PreLockedFightingSkill::Bind() {
    engine::Binder b(GetNode(), kCellLayout);
    skillPosion = b.Get<engine::Text>("SkillPosion");
    riseStarButton = b.Child("RiseStarButton");
    risingStarHeroImageTip = b.Child("RiseStarButton/Tip");
    b.OnClick("RiseStarButton", [this] { OnRiseButtonClick(); });
    if (!b.Ok()) engine::LogError(b.Error());
    return b.Ok();
}

void PreLockedFightingSkill::SetSlot(std::shared_ptr<PlayerHeroData> heroData, int slotIndex) {
    playerHeroData = std::move(heroData);
    // slotIndex is zero-based and counts the owned slots too: index 0 reads 5 stars, index 2 reads
    // 15.
    skillPosion->SetText(std::to_string(slotIndex * 5 + 5) + "星级才解锁");
    risingStarHeroImageTip->SetActive(playerHeroData->IsUpgradeHeroStart());
    // A previewed hero cannot be raised, so the whole button goes, and its hint dot with it.
    riseStarButton->SetActive(!IsPreview(*playerHeroData));
}

void PreLockedFightingSkill::OnRiseButtonClick() {
    if (panel != nullptr) panel->OpenStarFromLockedSlot();
}

// ---------------------------------------------------------------------------------------------------
// Panel: binding and life cycle

PlayerHeroDetailPanel::~PlayerHeroDetailPanel() = default;

void PlayerHeroDetailPanel::OnBind(engine::Binder& b) {
    b.OnClick("TopBar/BackButton", [this] { OnBackButtonClick(); });
    b.OnClick("TopBar/AddGoldButton", [this] { OnAddGoldClick(); });
    topGoldValue_ = b.Get<engine::Text>("TopBar/GoldValue");

    hero = b.Get<engine::AnimationView>("HeroArea/Hero");
    heroName = b.Get<engine::Text>("HeroArea/HeroName");
    heroQuality = b.Get<engine::Image>("HeroArea/HeroQuality");
    peHeroLocation = b.Get<engine::Image>("HeroArea/Location");
    attackImage = b.Get<engine::Image>("HeroArea/AttackImage");
    attackValue = b.Get<engine::Text>("HeroArea/AttackValue");
    leftButton = b.Child("HeroArea/LeftButton");
    rightButton = b.Child("HeroArea/RightButton");
    b.OnClick("HeroArea/LeftButton", [this] { OnLeftButtonClick(); });
    b.OnClick("HeroArea/RightButton", [this] { OnRightButtonClick(); });
    // The swipe area needs an event trigger to hear presses. One already on the node is reused,
    // otherwise one is added; the press stores a position and the release compares against it.
    if (engine::Node* area = b.Child("HeroArea/SwipeArea")) {
        auto* trigger = area->GetComponent<engine::EventTrigger>();
        if (trigger == nullptr) trigger = area->AddComponent<engine::EventTrigger>();
        trigger->onPointerDown.AddListener([this](engine::PointerEvent& e) { OnSlideDown(e); });
        trigger->onPointerUp.AddListener([this](engine::PointerEvent& e) { OnSlideUp(e); });
    }

    heroLevel = b.Get<engine::Text>("Level/HeroLevel");
    expImage = b.Get<engine::Image>("Level/ExpBar/Fill");
    expValue = b.Get<engine::Text>("Level/ExpValue");
    levelUpgradeButton_ = b.Child("Level/UpgradeButton");
    upgradeHeroImageTip = b.Child("Level/UpgradeButton/Tip");
    b.OnClick("Level/UpgradeButton", [this] { OnUpgradeButtonClick(); });

    heroStar = b.Get<engine::Text>("StarLevel/HeroStar");
    // The index in the node name is the k that StarSprite expects, so Star0 is the first image to
    // move up a tier.
    for (int k = 0; k < 5; ++k) starImage[k] = b.Get<engine::Image>("StarLevel/Stars/Star" + std::to_string(k));
    risingStarButton_ = b.Child("StarLevel/RisingStarButton");
    risingStarHeroImageTip = b.Child("StarLevel/RisingStarButton/Tip");
    b.OnClick("StarLevel/RisingStarButton", [this] { OnRisingStarButtonClick(); });

    innateSkillGb = b.Child("InnateSkill/Content");
    grid = b.Child("Skills/Content");
    attriGrid = b.Child("Attributes/Content");
    for (int i = 0; i < 6; ++i) equipImages[i] = b.Child("Equipment/Slot" + std::to_string(i));

    // These nodes are patterns for MakeCell: the refresh methods copy them into the content nodes
    // bound above and clear those copies again before the next fill.
    preHeroDetailInnateSkillGo = b.Child("Templates/InnateSkillCell");
    preOwnedFightingSkillGo = b.Child("Templates/OwnedSkillCell");
    preUnlockedFightingSkillGo = b.Child("Templates/UnlockedSkillCell");
    preLockedFightingSkillGo = b.Child("Templates/LockedSkillCell");
    preHeroAttributeGo = b.Child("Templates/AttributeRow");
    preWearButtonGo = b.Child("Templates/WearButton");
    preWearedEquipmentCellGo = b.Child("Templates/WearedEquipmentCell");

    // The prop-use window (shared with the storeroom; what differs is this panel's PropUseWindowOwner part).
    propUseWindow_ = PropUseWindow::Attach(b.Child("PropUsePanel"), *this, b);

    BindEquipment(b);
}

void PlayerHeroDetailPanel::OnEnter(const engine::ScreenArgs& args) {
    const auto* heroArg = args.Get<std::shared_ptr<PlayerHeroData>>();
    // A hero in the arguments wins. With none, or an empty pointer, the hero of the previous
    // showing is kept, and the fallbacks below run only if there was none.
    if (heroArg != nullptr && *heroArg) playerHeroData = *heroArg;
    if (!playerHeroData) {
        // Opened by name without a hero (--open): the first owned hero, else a preview of the first kind.
        for (const auto& owned : PlayerDatas::playerHeroDataList) {
            // Empty entries of the owned list are passed over.
            if (owned) {
                playerHeroData = owned;
                break;
            }
        }
        for (const auto& [id, item] : GameDatas::gameItemDatas) {
            // Tested at the top so that one check serves two cases: an owned hero was already
            // found above, or the previous round has just created a preview.
            if (playerHeroData) break;
            if (item && item->itemType == enItemType::Hero) playerHeroData = std::make_shared<PlayerHeroData>(id, -2);
        }
    }
    if (!playerHeroData) {
        // Neither an owned hero nor a hero kind exists, and the refresh below needs one, so the
        // screen closes before touching any widget.
        Close();
        return;
    }
    // A position above 0 means the window was left on the right side; it goes back to the left
    // before the new hero is shown.
    if (propUseWindow_ != nullptr && propUseWindow_->Body()->AnchoredPosition().x > 0) PropUsePanelLocate(true);
    // Opened again over itself for another hero: nothing of the last hero's windows stays up.
    CloseEquipmentWindows();
    // Forgets which kind of cell last opened the prop-use window, so that class does not carry
    // over to the new hero.
    className.clear();
    RefreshPanel(playerHeroData);
}

void PlayerHeroDetailPanel::OnResume() {
    // Gold, level or equipment may have changed on the screen that was on top, so everything is
    // redrawn on return.
    if (playerHeroData) RefreshPanel(playerHeroData);
}

// A use button that is still held must not go on spending props underneath another screen.
void PlayerHeroDetailPanel::OnCover() { StopUseRepetition(); }

void PlayerHeroDetailPanel::OnExit() {
    // Repetition ends first, so no further round can start while the windows are being put away.
    StopUseRepetition();
    if (propUseWindow_ != nullptr) propUseWindow_->Hide();
    CloseEquipmentWindows();
}

void PlayerHeroDetailPanel::ShowPanel(std::shared_ptr<PlayerHeroData> heroData) {
    playerHeroData = std::move(heroData);
    // The hero travels as the screen argument as well, which is where OnEnter looks first.
    OpenSelf(engine::ScreenArgs(0, playerHeroData));
}

engine::Color PlayerHeroDetailPanel::GetItemColor(int quality) { return herosc::QualityColor(quality); }

// ---------------------------------------------------------------------------------------------------
// Refreshing

void PlayerHeroDetailPanel::RefreshPanel(const std::shared_ptr<PlayerHeroData>& heroData) {
    // A null hero leaves the panel as it is.
    if (!heroData) return;
    playerHeroData = heroData;
    // A full refresh ends a running repetition and hides the prop-use window. Code that must keep
    // that window open, such as PropUseRound, therefore calls the section refreshes instead of
    // this method.
    StopUseRepetition();
    if (propUseWindow_ != nullptr) propUseWindow_->Hide();
    const bool preview = IsPreview(*heroData);
    levelUpgradeButton_->SetActive(!preview);
    risingStarButton_->SetActive(!preview);
    // Looks up playerHeroData in the hero list, so it has to come after the assignment above.
    ShowNavigation();

    const HeroData& data = heroData->GetHeroData();
    heroQuality->SetPicture("HeroDetailImages/Quality_" + std::to_string(EnumValue(data.itemQuality)));
    herosc::ShowHeroFigure(*hero, data.itemId, data.battleUnitItemType);
    peHeroLocation->SetPicture("TempleItemImages/Location" + std::to_string(EnumValue(data.battleUnitItemFeature)));
    heroName->SetText(data.itemName);
    heroName->color = GetItemColor(EnumValue(data.itemQuality));
    RefreshBattleValue();
    topGoldValue_->SetText(std::to_string(GameCore::GetPlayerGold()));

    RefreshHeroLevelOfDetailPanel(heroData);
    RefreshHeroStarLevelOfDetailPanel(heroData);

    // MakeCell appends to the parent, so the old cell must go first or the skill would appear
    // twice after a second refresh.
    herosc::ClearCells(*innateSkillGb);
    if (auto* cell = MakeCell<PreHeroDetailInnateSkill>(preHeroDetailInnateSkillGo, innateSkillGb)) {
        cell->SetSkill(data.wuShenJiId);
    }
    RefreshHeroFightingSkillsOfDetailPanel(heroData);
    RefreshHeroAttibutesOfDetailPanel(heroData);
    RefreshHeroEquipmentsOfDetailPanel(heroData);
}

void PlayerHeroDetailPanel::RefreshBattleValue() {
    // Reads the stored hero rather than taking a parameter, so playerHeroData must already be the
    // hero on show.
    if (playerHeroData) attackValue->SetText(std::to_string(playerHeroData->GetHeroBattleValue()));
}

void PlayerHeroDetailPanel::RefreshHeroLevelOfDetailPanel(const std::shared_ptr<PlayerHeroData>& heroData) {
    upgradeHeroImageTip->SetActive(heroData->IsUpgradeHeroLevel());
    heroLevel->SetText(std::to_string(heroData->heroLevel()));
    const int need = heroData->GetUpgradeNeedExp();
    expValue->SetText(std::to_string(heroData->currentExp()) + "/" + std::to_string(need));
    // 30 of 120 experience fills a quarter of the bar. A need of 0 gives an empty bar instead of a
    // division by zero.
    expImage->SetFillAmount(need > 0 ? static_cast<float>(heroData->currentExp()) / static_cast<float>(need) : 0.0f);
}

void PlayerHeroDetailPanel::RefreshHeroStarLevelOfDetailPanel(const std::shared_ptr<PlayerHeroData>& heroData) {
    risingStarHeroImageTip->SetActive(heroData->IsUpgradeHeroStart());
    heroStar->SetText(std::to_string(heroData->heroStar()));
    herosc::FillStars(starImage, heroData->heroStar());
}

void PlayerHeroDetailPanel::RefreshHeroFightingSkillsOfDetailPanel(const std::shared_ptr<PlayerHeroData>& heroData) {
    herosc::ClearCells(*grid);
    // Copied into a vector so that the skills can be sorted by slot position, the first member of
    // the pair.
    std::vector<std::pair<int, int>> owned(heroData->zhanJiList.begin(), heroData->zhanJiList.end());
    std::sort(owned.begin(), owned.end());
    for (const auto& pair : owned) {
        if (auto* cell = MakeCell<PreOwnedFightingSkill>(preOwnedFightingSkillGo, grid)) {
            cell->panel = this;
            cell->SetSkill(heroData, pair);
            // Fresh cells start unmarked; OpenWashSkill sets the mark. Rebuilding the grid
            // therefore loses the player's choice, which is why washing a skill uses the in-place
            // refresh below.
            cell->isChoose->SetActive(false);
        }
    }
    const int c = static_cast<int>(owned.size());
    // Fills the places after the owned skills. Suppose there are 6 slots in all, 4 open to this
    // hero and 2 owned: c is 2 and i runs from 0 to 3. The first two become add cells; the last
    // two become locked cells with slot indices 4 and 5, which read 25 and 30 stars.
    for (int i = 0; i < GameDatas::MaxFightingSkillCount - c; ++i) {
        if (i < heroData->GetMaxZhanJiCount() - c) {
            if (auto* cell = MakeCell<PreUnlockedFightingSkill>(preUnlockedFightingSkillGo, grid)) {
                cell->panel = this;
                cell->SetSlot(heroData);
            }
        } else if (auto* cell = MakeCell<PreLockedFightingSkill>(preLockedFightingSkillGo, grid)) {
            cell->panel = this;
            cell->SetSlot(heroData, c + i);
        }
    }
}

void PlayerHeroDetailPanel::RefreshHeroFightingSkillsOfDetailPanelAfterResetting(
    const std::shared_ptr<PlayerHeroData>& heroData) {
    // Updates the marked cell in place instead of rebuilding the grid. The mark survives, so the
    // player can wash the same slot again without choosing it anew.
    for (const auto& child : grid->Children()) {
        auto* cell = child->GetComponent<PreOwnedFightingSkill>();
        if (cell == nullptr || cell->isChoose == nullptr || !cell->isChoose->ActiveSelf()) continue;
        // The slot position is the stable key here; the skill id behind it is what a reset
        // replaces. A position that is no longer in the list leaves the cell unchanged.
        if (const int* skill = heroData->zhanJiList.find(cell->pair.first)) cell->SetSkill(heroData, {cell->pair.first, *skill});
    }
}

void PlayerHeroDetailPanel::RefreshHeroAttibutesOfDetailPanel(const std::shared_ptr<PlayerHeroData>& heroData) {
    herosc::ClearCells(*attriGrid);
    const BattleUnitAttributes a = heroData->GetHeroAttributes();
    // The columns are picture, label and value, and the rows appear on screen in this order. The
    // two critical values are rates and become per cent texts, so 0.5 reads "50%".
    const std::string rows[7][3] = {
        {"HeroDetailImages/ic_Attack", "攻击力", std::to_string(a.attack)},
        {"HeroDetailImages/ic_MaxBlood", "血", std::to_string(a.maxBlood)},
        {"HeroDetailImages/ic_CriticalProb", "暴击率", herosc::PercentText(a.criticalProb)},
        {"HeroDetailImages/ic_CriticalDamage", "暴伤", herosc::PercentText(a.criticalDamage)},
        {"HeroDetailImages/ic_AttackSpeed", "攻速", herosc::FloatText(a.attackSpeed)},
        {"HeroDetailImages/ic_MoveSpeed", "移速", herosc::FloatText(a.moveSpeed)},
        {"HeroDetailImages/ic_AttackDistance", "攻击距离", herosc::FloatText(a.attackDistance)},
    };
    for (const auto& row : rows) {
        if (auto* cell = MakeCell<PreHeroAttribute>(preHeroAttributeGo, attriGrid)) cell->Set(row[0], row[1], row[2]);
    }
}

// ---------------------------------------------------------------------------------------------------
// Navigation

void PlayerHeroDetailPanel::ShowNavigation() {
    const PlayerHeroPanel::HeroList* list = PlayerHeroPanel::CurrentHeroList();
    if (list == nullptr) {
        // Opened before any hero list was built in this run (a reward cell, the tutorial): nothing to walk.
        leftButton->SetActive(false);
        rightButton->SetActive(false);
        return;
    }
    // Compares pointers, so the hero matches only if the list holds this very record, not another
    // one of the same kind.
    const auto it = std::find(list->begin(), list->end(), playerHeroData);
    // -1 stands for a hero outside the list. One step to the right from there is index 0, the
    // first entry.
    const int i = it == list->end() ? -1 : static_cast<int>(it - list->begin());
    // With three heroes, index 0 hides the left button and index 2 hides the right one; index 1
    // shows both.
    leftButton->SetActive(i != 0);
    rightButton->SetActive(i + 1 != static_cast<int>(list->size()));
}

void PlayerHeroDetailPanel::ShowHeroAt(int index) {
    const PlayerHeroPanel::HeroList* list = PlayerHeroPanel::CurrentHeroList();
    // An index outside the list changes nothing, so the current hero stays on show.
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->size())) return;
    playerHeroData = (*list)[static_cast<std::size_t>(index)];
    RefreshPanel(playerHeroData);
}

void PlayerHeroDetailPanel::OnLeftButtonClick() {
    // The list and the position are looked up again on each click, because the list may have
    // changed since the buttons were last drawn.
    const PlayerHeroPanel::HeroList* list = PlayerHeroPanel::CurrentHeroList();
    if (list == nullptr) {
        leftButton->SetActive(false);
        return;
    }
    const auto it = std::find(list->begin(), list->end(), playerHeroData);
    const int i = it == list->end() ? -1 : static_cast<int>(it - list->begin());
    // There is nothing before the first entry; the button hides itself instead of moving.
    if (i <= 0) {
        leftButton->SetActive(false);
        return;
    }
    ShowHeroAt(i - 1);
}

void PlayerHeroDetailPanel::OnRightButtonClick() {
    const PlayerHeroPanel::HeroList* list = PlayerHeroPanel::CurrentHeroList();
    if (list == nullptr) {
        rightButton->SetActive(false);
        return;
    }
    const auto it = std::find(list->begin(), list->end(), playerHeroData);
    const int i = it == list->end() ? -1 : static_cast<int>(it - list->begin());
    // Covers the last entry, and an empty list too, where i is -1 and the size 0.
    if (i + 1 >= static_cast<int>(list->size())) {
        rightButton->SetActive(false);
        return;
    }
    ShowHeroAt(i + 1);
}

// Just the press position is remembered; OnSlideUp decides what the gesture meant.
void PlayerHeroDetailPanel::OnSlideDown(const engine::PointerEvent& e) { downPosition = e.position; }

void PlayerHeroDetailPanel::OnSlideUp(const engine::PointerEvent& e) {
    const float dx = e.position.x - downPosition.x;
    // Movements of up to 10 units either way count as a tap. Dragging left, say from x 300 to 240,
    // gives -60 and goes to the next hero; dragging right goes back.
    if (dx < -10.0f) {
        // The button's visibility stands in for the range check, so a swipe goes no further than
        // the arrows allow.
        if (rightButton->ActiveSelf()) OnRightButtonClick();
    } else if (dx > 10.0f) {
        if (leftButton->ActiveSelf()) OnLeftButtonClick();
    }
}

void PlayerHeroDetailPanel::OnBackButtonClick() { Close(); }

void PlayerHeroDetailPanel::OnAddGoldClick() {
    if (Stack() == nullptr) return;
    // The hero goes along as the screen argument. The gold figure is brought up to date by
    // OnResume when the player returns.
    Stack()->Push(kDungeonHubScreen, engine::ScreenArgs(0, playerHeroData));
}

// ---------------------------------------------------------------------------------------------------
// Opening the prop-use window for the hero operations

void PlayerHeroDetailPanel::OnUpgradeButtonClick() {
    // Level and star operations use the window on the left, so it is moved only if it stands on
    // the right. The empty class says that no equipment cell opened it.
    if (propUseWindow_->Body()->AnchoredPosition().x > 0) PropUsePanelLocate(true);
    RefreshPropUseInterface(enPropUseType::ExpPotion, {});
}

void PlayerHeroDetailPanel::OnRisingStarButtonClick() {
    if (propUseWindow_->Body()->AnchoredPosition().x > 0) PropUsePanelLocate(true);
    RefreshPropUseInterface(enPropUseType::UpgradeHeroStar, {});
}

// Opens the same star operation as OnRisingStarButtonClick but leaves the window on the side where
// it stands.
void PlayerHeroDetailPanel::OpenStarFromLockedSlot() { RefreshPropUseInterface(enPropUseType::UpgradeHeroStar, {}); }

void PlayerHeroDetailPanel::OpenAddSkill() {
    // The skill operations use the right side; a position below 0 means the window is still on the
    // left.
    if (propUseWindow_->Body()->AnchoredPosition().x < 0) PropUsePanelLocate(false);
    RefreshPropUseInterface(enPropUseType::HeroGainSkills, {});
}

void PlayerHeroDetailPanel::OpenWashSkill(PreOwnedFightingSkill& cell) {
    // Clears the mark on all owned cells before setting it on this one, so exactly one is marked.
    // RefreshHeroFightingSkillsOfDetailPanelAfterResetting finds the cell to update by that mark.
    for (const auto& child : grid->Children()) {
        if (auto* other = child->GetComponent<PreOwnedFightingSkill>()) other->isChoose->SetActive(false);
    }
    cell.isChoose->SetActive(true);
    if (propUseWindow_->Body()->AnchoredPosition().x < 0) PropUsePanelLocate(false);
    // Kept until the use button is pressed: OnSingleUseButton then has the prop from the window
    // but needs the slot from here.
    zhanJiPositionId = cell.pair.first;
    RefreshPropUseInterface(enPropUseType::WashingSkill, {});
}

// ---------------------------------------------------------------------------------------------------
// The prop-use window

bool PlayerHeroDetailPanel::PropWindowShown() const { return propUseWindow_ != nullptr && propUseWindow_->Shown(); }

bool PlayerHeroDetailPanel::UseRepetitionRunning() const {
    // Like PropWindowShown, this can be asked while no window is attached. The accessors below
    // have no such check and need the window to exist.
    return propUseWindow_ != nullptr && propUseWindow_->Repeating();
}

engine::Node* PlayerHeroDetailPanel::PropListNode() const { return propUseWindow_->ListNode(); }

int PlayerHeroDetailPanel::UsedPropId() const { return propUseWindow_->UsedPropId(); }

enPropUseType PlayerHeroDetailPanel::PropUseType() const { return propUseWindow_->PropUseType(); }

std::shared_ptr<PlayerItemData> PlayerHeroDetailPanel::SelectedProp() const { return propUseWindow_->SelectedProp(); }

void PlayerHeroDetailPanel::HideSelection() { propUseWindow_->HideSelection(); }

void PlayerHeroDetailPanel::RefreshPropUseInterface(enPropUseType type, const std::string& cls) {
    // Repeated uses pass className itself back in, so the class lasts until another opener
    // replaces it. Assigning a string to itself leaves it intact.
    className = cls;
    propUseWindow_->RefreshPropUseInterface(type);
}

void PlayerHeroDetailPanel::GeneratePropCellsOfPropUseInterface(enItemType t) {
    propUseWindow_->GeneratePropCellsOfPropUseInterface(t);
}

void PlayerHeroDetailPanel::SelectPropCell(PrePropUseCell& cell) { propUseWindow_->SelectPropCell(cell); }

void PlayerHeroDetailPanel::PropUsePanelLocate(bool left) { propUseWindow_->PropUsePanelLocate(left); }

void PlayerHeroDetailPanel::OnPropDisplayInterfaceCloseButtonClick() {
    propUseWindow_->OnPropDisplayInterfaceCloseButtonClick();
}

void PlayerHeroDetailPanel::AddInterfaceCloseButtonClick() {
    // The window is hidden first, then the whole panel is redrawn to show what the uses changed.
    propUseWindow_->Hide();
    if (playerHeroData) RefreshPanel(playerHeroData);
}

void PlayerHeroDetailPanel::UnlockInterfaceCloseButtonClick() { AddInterfaceCloseButtonClick(); }

void PlayerHeroDetailPanel::OnUseButtonDown() { propUseWindow_->OnUseButtonDown(); }

void PlayerHeroDetailPanel::OnUseButtonUp() { propUseWindow_->OnUseButtonUp(); }

void PlayerHeroDetailPanel::StopUseRepetition() {
    // The null check matters because the life cycle methods and RefreshPanel call this without
    // asking whether the window is there.
    if (propUseWindow_ != nullptr) propUseWindow_->StopUseRepetition();
}

// ---------------------------------------------------------------------------------------------------
// What this panel's prop-use window does

bool PlayerHeroDetailPanel::PropUseServes(enPropUseType type) const {
    // Names the two operations that this panel turns down; all other types are accepted.
    return type != enPropUseType::LockingSkill && type != enPropUseType::SpecifyHeroInstance;
}

// The shared window works with the base cell type, and each owner adds its own kind to the node.
// Here that is PrePropUseCell.
PropUseCellBase* PlayerHeroDetailPanel::AddPropUseCell(engine::Node& node) { return node.AddComponent<PrePropUseCell>(); }

void PlayerHeroDetailPanel::OnPropUseWindowClosing() {
    ReleaseEquipDetailButtons();
    // Puts the window back on the left, its place for the level and star operations.
    if (propUseWindow_->Body()->AnchoredPosition().x > 0) PropUsePanelLocate(true);
}

void PlayerHeroDetailPanel::OnPropUseWindowClosed() {
    if (playerHeroData) RefreshPanel(playerHeroData);
}

// The type argument is not needed, since OnSingleUseButton asks the window for the current one.
void PlayerHeroDetailPanel::PropSingleUse(enPropUseType) { OnSingleUseButton(); }

bool PlayerHeroDetailPanel::PropUseRound(enPropUseType type) {
    // False means that no round took place: there is no hero, or EquipmentUseRound did not take
    // the type. The gold figure is then left alone.
    if (!playerHeroData) return false;
    switch (type) {
        case enPropUseType::ExpPotion:
            // The records change first; then the window and the affected sections are redrawn from
            // them. A level changes experience, attributes and battle value but no skill slots, so
            // the skill grid is not rebuilt.
            UpgradingHeroLevel();
            RefreshPropUseInterface(enPropUseType::ExpPotion, className);
            RefreshHeroLevelOfDetailPanel(playerHeroData);
            RefreshHeroAttibutesOfDetailPanel(playerHeroData);
            RefreshBattleValue();
            break;
        case enPropUseType::UpgradeHeroStar:
            UpgradingHeroStarLevel();
            RefreshPropUseInterface(enPropUseType::UpgradeHeroStar, className);
            RefreshHeroStarLevelOfDetailPanel(playerHeroData);
            // Stars unlock skill slots, so a locked cell may have to turn into an add cell. This
            // is the extra step compared with the level round.
            RefreshHeroFightingSkillsOfDetailPanel(playerHeroData);
            RefreshHeroAttibutesOfDetailPanel(playerHeroData);
            RefreshBattleValue();
            break;
        default:
            // All other types belong to the equipment part of the panel.
            if (!EquipmentUseRound(type)) return false;
            break;
    }
    topGoldValue_->SetText(std::to_string(GameCore::GetPlayerGold()));
    return true;
}

void PlayerHeroDetailPanel::UpgradingHeroLevel() {
    auto prop = SelectedProp();
    // With no prop selected there is nothing to spend. The repetition is stopped as well, or a
    // held button would come back here round after round.
    if (!prop) {
        HideSelection();
        StopUseRepetition();
        return;
    }
    // Checked before GameCore is called, so a hero at the top level costs no potion.
    if (playerHeroData->heroLevel() >= GameDatas::MaxHeroLevel) {
        PromptPanel::Show("已达到最高级,请提升防御塔等级！", true);
        return;
    }
    const int result = GameCore::UpgradeHeroLevel(playerHeroData, prop);
    // Redrawn before the result is looked at, so the quantity is current whatever the outcome.
    propUseWindow_->ShowQuantity();
    // 0 and 1 are both successes: experience was added, or it was enough for a new level. Negative
    // results are refusals, each with its own reason for the player.
    switch (result) {
        case 0: PromptPanel::Show("成功增加英雄经验！", false); break;
        case 1: PromptPanel::Show("成功提升英雄等级！", false); break;
        case -1: PromptPanel::Show("经验药水数量不足！", true); break;
        case -2:
            PromptPanel::Show("英雄等级不能高于指挥官等级(lv" + std::to_string(PlayerDatas::playerLevel()) + ")！", true);
            break;
        case -3: PromptPanel::Show("金币不足！", true); break;
        default: PromptPanel::Show(kDataError, true); break;
    }
}

void PlayerHeroDetailPanel::UpgradingHeroStarLevel() {
    auto prop = SelectedProp();
    if (!prop) {
        HideSelection();
        StopUseRepetition();
        return;
    }
    // As with levels, a hero at the limit is turned away before GameCore sees the prop.
    if (playerHeroData->heroStar() >= GameDatas::MaxHeroStar) {
        PromptPanel::Show("已达到最高级！", true);
        return;
    }
    const int result = GameCore::UpgradeHeroStart(playerHeroData, prop);
    propUseWindow_->ShowQuantity();
    switch (result) {
        case 0:
            PromptPanel::Show("升星成功！", false);
            // Reaching 5, 10 or 15 stars completes a tier, when all five star images show the same
            // sprite, and earns an extra sound. Going from 6 to 7 does not.
            if (playerHeroData->heroStar() % 5 == 0) {
                SoundController::PlayButtonSound(enSoundType::Cj014);
            }
            break;
        case -1: PromptPanel::Show("升星石或英雄碎片数量不足！", true); break;
        case -2: PromptPanel::Show("已达到最高级！", false); break;
        case -3: PromptPanel::Show("为提升英雄星级只能是消耗升星石或者英雄碎片！", true); break;
        case -4: PromptPanel::Show("消耗的战神碎片，必须是待升级英雄的碎片！", true); break;
        case -5: PromptPanel::Show("金币不足！", true); break;
        default: PromptPanel::Show("升星失败！", true); break;
    }
}

void PlayerHeroDetailPanel::OnSingleUseButton() {
    SoundController::PlayButtonSound();
    if (!playerHeroData) return;
    const enPropUseType propUseType = PropUseType();
    // Gaining and washing a skill are the two operations handled here; any other type leaves
    // through the return below without a refresh.
    if (propUseType == enPropUseType::HeroGainSkills) {
        if (auto prop = SelectedProp()) {
            const int result = GameCore::AddNewHeroZhanJi(playerHeroData, prop);
            propUseWindow_->ShowQuantity();
            switch (result) {
                case 0: PromptPanel::Show("增加战技成功！", false); break;
                case -1: PromptPanel::Show("战技石数量不足！", true); break;
                case -2: PromptPanel::Show("该英雄已经没有空的战技位置了！", true); break;
                default: PromptPanel::Show(kDataError, true); break;
            }
        } else {
            // No selected prop is reported to the player in the same words as too few stones.
            HideSelection();
            PromptPanel::Show("战技石数量不足！", true);
        }
        RefreshPropUseInterface(enPropUseType::HeroGainSkills, className);
        // A free slot may have become an owned skill, which is a different kind of cell, so the
        // whole grid is rebuilt.
        RefreshHeroFightingSkillsOfDetailPanel(playerHeroData);
    } else if (propUseType == enPropUseType::WashingSkill) {
        if (auto prop = SelectedProp()) {
            // The slot is the one OpenWashSkill stored when the player picked the cell.
            const int result = GameCore::ResetHeroZhanJi(playerHeroData, prop, zhanJiPositionId);
            propUseWindow_->ShowQuantity();
            switch (result) {
                case 0:
                    PromptPanel::Show("战技重置成功！", false);
                    SoundController::PlayButtonSound(enSoundType::Cj016);
                    break;
                // A positive 1 reports a reset that did not succeed; the negative results name
                // something that is short.
                case 1: PromptPanel::Show("战技重置失败！", true); break;
                case -1: PromptPanel::Show("洗练石数量不足！", true); break;
                case -2: PromptPanel::Show("金币不足！", true); break;
                default: PromptPanel::Show(kDataError, true); break;
            }
        } else {
            HideSelection();
            PromptPanel::Show("洗练石数量不足！", true);
        }
        RefreshPropUseInterface(enPropUseType::WashingSkill, className);
        // Changes the marked cell alone, so the chosen slot stays chosen for the next wash.
        RefreshHeroFightingSkillsOfDetailPanelAfterResetting(playerHeroData);
    } else {
        return;
    }
    // Shared by both branches and run after refusals as well. The attributes and battle value are
    // read afresh because the hero's skills may have changed.
    RefreshHeroAttibutesOfDetailPanel(playerHeroData);
    RefreshBattleValue();
    topGoldValue_->SetText(std::to_string(GameCore::GetPlayerGold()));
    // The class given when the window was opened decides whether the chooser's cells are brought
    // up to date too.
    if (className == kChooserCellClass) SynchronousRefreshStoreroomPanel();
}
