/*
 * Draws one piece of equipment and turns its button clicks into calls on the screen that hosts it.
 * A fill binds the layout, stores the piece and its hero, and Draw then fills the header, the hint
 * dots, the entry cells and the button row. The cells are instantiated from two templates and
 * receive the view's host pointer, so the host has to be set before the fill. Handlers that open
 * the prop-use window first store their piece in the host, whose operations work on that copy of
 * the pointer. Locks live in the host's position list, and the cells only display them.
 */
#include "screens/inventory/PreEquipDetail.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <regex>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "data/NumberText.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/inventory/InventoryShared.h"
#include "shell/SoundController.h"

namespace {

// Indexed by the numeric value of the entry type; the range check in SetPreEquipEntry has to
// follow the length of this table.
constexpr const char* kEntryIcons[] = {
    "HeroDetailImages/ic_Attack",        "HeroDetailImages/ic_MaxBlood",     "HeroDetailImages/ic_CriticalProb",
    "HeroDetailImages/ic_CriticalDamage", "HeroDetailImages/ic_AttackSpeed", "HeroDetailImages/ic_MoveSpeed",
    "HeroDetailImages/ic_AttackDistance", "HeroDetailImages/ic_AttackRestoreBlood"};
constexpr float kEntryHeight = 58.0f;
constexpr float kEntrySpacing = 8.0f;

// Drops the last n characters (code points) of a UTF-8 text.
std::string DropLastCharacters(const std::string& text, int n) {
    // Steps back one byte, then over UTF-8 continuation bytes (10xxxxxx), so the cut falls before
    // a lead byte and no character is split. Two three-byte characters with n = 1 move end from 6
    // to 3. A text shorter than n characters becomes empty.
    std::size_t end = text.size();
    while (n-- > 0 && end > 0) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    return text.substr(0, end);
}

int CharacterCount(const std::string& text) {
    int n = 0;
    // Counts the bytes that are not continuation bytes, one per character: two three-byte
    // characters are 6 bytes and count as 2.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

namespace equipview {

std::string Percent(float value) {
    const double scaled = static_cast<double>(value * 100.0f);
    // nearbyint follows the thread's current rounding mode, so ties to even is set for this one
    // call and the caller's mode is put back after it. A scaled value of 0.125 becomes 12.5,
    // rounds to 12 and gives 0.12.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double rounded = std::nearbyint(scaled * 100.0) / 100.0;
    std::fesetround(saved);
    // Negative zero compares equal to 0.0, so the assignment swaps it for positive zero; a tiny
    // negative bonus would otherwise keep its sign in the text.
    if (rounded == 0.0) rounded = 0.0;  // no "-0"
    return numbertext::FormatDouble(rounded);
}

std::string EntryIntroduce(enEquipmentEntryType type) {
    std::string d = CommonFunctions::GetEnumDescription(type);
    // A description of two characters or fewer stays whole, since cutting it would leave nothing
    // after the prefix.
    if (CharacterCount(d) > 2) d = DropLastCharacters(d, 2);
    return "战神自身" + d;
}

engine::Color EntryColour(int quality, bool& known, bool heroDetail) {
    known = true;
    switch (quality) {
        case 1: return engine::Color::FromBytes(255, 255, 255);
        case 2: return engine::Color::FromBytes(0, 255, 0);
        case 3:
            // Without an SR colour record the hero detail falls through to the same fixed blue as
            // the storeroom.
            if (heroDetail) {
                if (const GameColor* c = GameDatas::qualityColors.find(enItemQuality::SR)) {
                    return engine::Color::FromBytes(c->r, c->g, c->b, c->a);
                }
            }
            return engine::Color::FromBytes(80, 80, 255);
        case 4: return engine::Color::FromBytes(255, 0, 255);
        case 5: return engine::Color::FromBytes(255, 235, 4);
        case 6: return engine::Color::FromBytes(240, 160, 8);
        case 7: return engine::Color::FromBytes(240, 74, 8);
        default: known = false; return engine::Color::White();
    }
}

std::string BaseAttributeText(const PlayerEquipmentData& piece) {
    const std::string plain = "攻击力    +" + Percent(piece.GetAttackBonusRate()) + "%\r\n血量        +" +
                              Percent(piece.GetBloodBonusRate()) + "%";
    // The sign and the unit belong to the match, so "+5%" is highlighted as a whole and not just
    // its digits. The pattern is static because building a regex is costly and this text is
    // rebuilt with each header redraw.
    static const std::regex kNumber(R"((\+|\*|\-)*\d+\.*\d*(%|s))");
    return std::regex_replace(plain, kNumber, "<color=#DFBB91ff><b>$0</b></color>");
}

std::array<std::string, 10> StarPictures(int stars) {
    std::array<std::string, 10> pictures;
    // Zero and negative counts end here, so the tier arithmetic below only sees counts from 1 up.
    if (stars <= 0) {
        pictures.fill("HeroDetailImages/star_0");
        return pictures;
    }
    // Subtracting one keeps a full row in its own tier. 13 stars give tier 1 and rest 2, so
    // pictures 0 to 2 are star_2 and the others star_1; 10 stars give tier 0 and rest 9, so all
    // ten are star_1.
    const int tier = (stars - 1) / 10;
    const int rest = (stars - 1) % 10;
    for (int k = 0; k < 10; ++k) pictures[k] = "HeroDetailImages/star_" + std::to_string(k <= rest ? tier + 1 : tier);
    return pictures;
}

}  // namespace equipview

// ---------------------------------------------------------------------------------------------------
// Entry cell

bool PreEquipEntry::Bind() {
    // A new cell starts unbound, because Clone returns a default component without pointers; each
    // cell therefore finds its own children here, and later fills return at once.
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreEquipDetail PreEquipEntry");
    TypeImage = b.Get<engine::Image>("TypeImage");
    Introduce = b.Get<engine::Text>("Introduce");
    value = b.Get<engine::Text>("Value");
    lockGo = b.Child("LockGo");
    unlockGo = b.Child("UnlockGo");
    // The shown lock answers with an unlock, the open lock with a lock.
    b.OnClick("LockGo", [this] { OnUnlockingButtonClick(); });
    b.OnClick("UnlockGo", [this] { OnLockingButtonClick(); });
    // On a binder error the cell stays unbound, and the fill returns before it touches any of the
    // widget pointers.
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

// Runs for new cells and again from RefillEntries on cells already shown, so whatever an earlier
// fill left has to be overwritten. The entry is copied, and the cell does not follow later changes
// to the piece until it is filled again.
void PreEquipEntry::SetPreEquipEntry(std::shared_ptr<PlayerEquipmentData> piece, int entryPosition,
                                     const PlayerEquipmentEntryData& data, const std::string& cls) {
    if (!Bind()) return;
    className = cls;
    ped = std::move(piece);
    position = entryPosition;
    entry = data;
    const EquipmentEntryData* record = GameDatas::equipmentEntryDatas.find(data.entryId);
    if (record != nullptr) {
        Introduce->SetText(equipview::EntryIntroduce(record->entryType));
        const int type = EnumValue(record->entryType);
        // A type outside 0 to 7 gets an empty picture name instead of reading past the icon table.
        TypeImage->SetPicture(type >= 0 && type < 8 ? kEntryIcons[type] : "");
        bool known = false;
        const engine::Color c = equipview::EntryColour(record->quality, known, !className.empty());
        // For an unknown quality the text keeps the colour it has; the white that EntryColour
        // returns is not applied.
        if (known) value->color = c;
    } else {
        // An entry id without a record blanks the name and icon, but the value below is still
        // shown.
        Introduce->SetText({});
        TypeImage->SetPicture({});
    }
    value->SetText(equipview::Percent(data.entryValue()) + "%");
    RedrawLock();
}

// Derives the state from the host's list each time and shows exactly one of the two lock nodes.
// Without a host the entry counts as unlocked.
void PreEquipEntry::RedrawLock() {
    bool locked = false;
    if (panel != nullptr) {
        const auto& list = panel->lockEntryPositionList;
        locked = std::find(list.begin(), list.end(), position) != list.end();
    }
    lockGo->SetActive(locked);
    unlockGo->SetActive(!locked);
}

void PreEquipEntry::OnLockingButtonClick() {
    if (panel == nullptr) return;
    // The piece and the new position are stored before the check, because the check belongs to the
    // host and works on the host's fields.
    panel->playerEquipmentData = ped;
    panel->lockEntryPositionList.push_back(position);
    if (!panel->judgeStableStoneBeforeLocking(position)) return;
    // The window lists the ores that cover the locks and selects the one the wash will use.
    if (panel->OpenPropUseWindow(enItemType::LockEquipmentEntry)) {
        if (PreEquipDetail* view = panel->EquipDetail()) view->SetUpgradeButtonsPressable(false);
    }
    RedrawLock();
}

void PreEquipEntry::OnUnlockingButtonClick() {
    if (panel == nullptr) return;
    auto& list = panel->lockEntryPositionList;
    // Rebuilds the list without this position and without duplicates, keeping first occurrences in
    // order: unlocking 2 in {1, 2, 2, 3, 1} leaves {1, 3}. Removing only one match could leave the
    // entry locked.
    std::vector<int> distinct;
    for (int p : list) {
        if (p != position && std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    }
    list = distinct;
    panel->playerEquipmentData = ped;
    if (!panel->judgeStableStoneBeforeUnlocking(position)) return;
    const bool opened = panel->OpenPropUseWindow(enItemType::LockEquipmentEntry);
    panel->SynchronousRefreshEquipDetailForEquipmentRefinement();
    if (opened) {
        // The view is asked for after the refresh, so the disabling reaches the one the host shows
        // at that moment and is not undone by the refresh.
        if (PreEquipDetail* view = panel->EquipDetail()) view->SetUpgradeButtonsPressable(false);
    }
}

// ---------------------------------------------------------------------------------------------------
// Unopened position

bool PreLockedEquipEntry::Bind() {
    // Works like the entry cell's Bind: done once, and tried again by the next fill if it failed.
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreEquipDetail PreLockedEquipEntry");
    isRisingStarEquipmentTip = b.Child("PunchButton/Tip");
    b.OnClick("PunchButton", [this] { OnPunchButtonClick(); });
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

void PreLockedEquipEntry::SetPreLockedEquipEntry(std::shared_ptr<PlayerEquipmentData> piece, bool hint) {
    if (!Bind()) return;
    ped = std::move(piece);
    isRisingStarEquipmentTip->SetActive(hint);
}

// Passes on the piece but not which unopened cell was tapped; the cells of one piece all make the
// same request.
void PreLockedEquipEntry::OnPunchButtonClick() {
    if (panel == nullptr) return;
    panel->playerEquipmentData = ped;
    panel->OpenPropUseWindow(enItemType::NewEquipmentEntryPosition);
}

// ---------------------------------------------------------------------------------------------------
// View

bool PreEquipDetail::Bind() {
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder b(GetNode(), "ui/PreEquipDetail");
    equipImageBg = b.Get<engine::Image>("EquipImageBg");
    equipImage = b.Get<engine::Image>("EquipImageBg/EquipImage");
    nameAndLevel = b.Get<engine::Text>("NameAndLevel");
    // The node number equals the index in the array from StarPictures, so Star0 is the first to
    // reach a new tier.
    for (int k = 0; k < 10; ++k) starImage[k] = b.Get<engine::Image>("Stars/Star" + std::to_string(k));
    equipDescription = b.Get<engine::Text>("EquipDescription");
    baseAttribute = b.Get<engine::Text>("BaseAttribute");
    grid = b.Child("Grid");
    preEquipEntryGo = b.Child("Templates/PreEquipEntry");
    preLockedEquipEntryGo = b.Child("Templates/PreLockedEquipEntry");
    wearingButton = b.Child("WearButton");
    takeoffButton = b.Child("TakeoffButton");
    dismantleButtonGo = b.Child("DismantleButton");
    upgradeButton = b.Child("EquipQualityAndLevel/UpgradeButton");
    risingStarButton = b.Child("EquipQualityAndLevel/RisingStarButton");
    isUpgradeEquipmentTip = b.Child("EquipQualityAndLevel/UpgradeButton/Tip");
    isRisingStarEquipmentTip = b.Child("EquipQualityAndLevel/RisingStarButton/Tip");
    b.OnClick("WearButton", [this] { OnWearingButtonClick(); });
    b.OnClick("EquipQualityAndLevel/UpgradeButton", [this] { OnUpgradeButtonClick(); });
    b.OnClick("EquipQualityAndLevel/RisingStarButton", [this] { OnRisingStarButtonClick(); });
    b.OnClick("EquipQualityAndLevel/RefinementButton", [this] { OnRefinementButtonClick(); });
    b.OnClick("TakeoffButton", [this] { OnTakeOffButtonClick(); });
    b.OnClick("DismantleButton", [this] { OnDismantleButtonClick(); });
    // bound_ stays false on an error, which makes both fill methods return before Draw uses the
    // pointers.
    if (!b.Ok()) {
        engine::LogError(b.Error());
        return false;
    }
    bound_ = true;
    return true;
}

void PreEquipDetail::SetPreEquipDetail(std::shared_ptr<PlayerEquipmentData> piece) {
    if (!Bind() || !piece) return;
    playerEquipmentData = std::move(piece);
    // Hero and class name are cleared because the same view may have been filled by the hero
    // detail before; leftovers would bring back the wear button and the SR entry colour.
    playerHeroData = nullptr;
    className.clear();
    Draw();
}

void PreEquipDetail::SetPreEquipDetailOfHeroDetail(std::shared_ptr<PlayerEquipmentData> piece,
                                                   std::shared_ptr<PlayerHeroData> hero, std::string cls) {
    // A null piece leaves the view as it was, which is why Draw can use the piece without a check.
    if (!Bind() || !piece) return;
    playerEquipmentData = std::move(piece);
    playerHeroData = std::move(hero);
    // The class name alone decides OfHeroDetail, while the hero pointer decides the wear button
    // and the hint dots, so the two have to be passed consistently.
    className = std::move(cls);
    Draw();
}

namespace {
bool Holds(const std::vector<enEquipmentPosition>& list, enEquipmentPosition p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}
}  // namespace

void PreEquipDetail::Draw() {
    GetNode().SetActive(true);
    RedrawHeader();
    // The hint dots of the position, when the view's hero wears this piece.
    bool hint = false;
    bool levelTip = false;
    bool starTip = false;
    const EquipmentData* record = GameDatas::FindEquipmentData(playerEquipmentData->itemId);
    // The hero's hint lists are kept per position, not per piece. Comparing the wearer's bag
    // number with this hero's keeps the dots off a piece that someone else wears or that lies
    // unworn.
    if (playerHeroData && record != nullptr && playerEquipmentData->playerHeroBagPosnr == playerHeroData->bagPosnr) {
        levelTip = Holds(playerHeroData->IsUpgradeEquipmentLevel(), record->position);
        starTip = Holds(playerHeroData->IsUpgradeEquipmentStar(), record->position);
        hint = Holds(playerHeroData->IsUnlockEquipmentEntryPosition(), record->position);
    }
    isUpgradeEquipmentTip->SetActive(levelTip);
    isRisingStarEquipmentTip->SetActive(starTip);
    BuildEntries(hint);
    ShowButtons();
}

// Needs a bound view. It runs at the end of each draw and again after a change of wearer, since
// the worn state decides which buttons show.
void PreEquipDetail::ShowButtons() {
    const bool worn = playerEquipmentData && playerEquipmentData->IsEquip();
    wearingButton->SetActive(!worn && playerHeroData != nullptr);
    takeoffButton->SetActive(worn);
    dismantleButtonGo->SetActive(OfHeroDetail() || !worn);
    // The shown buttons side by side, centred.
    constexpr float kPitch = 260.0f;
    std::vector<engine::Node*> shown;
    for (engine::Node* n : {wearingButton, takeoffButton, dismantleButtonGo}) {
        if (n->ActiveSelf()) shown.push_back(n);
    }
    // Half the total span to the left of centre: one button stands at 0, two at -130 and 130,
    // three at -260, 0 and 260. The test for zero keeps the unsigned size from wrapping around.
    const float first = -0.5f * kPitch * static_cast<float>(shown.size() > 0 ? shown.size() - 1 : 0);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        shown[i]->SetAnchoredPosition({first + kPitch * static_cast<float>(i), shown[i]->AnchoredPosition().y});
    }
}

// Dereferences the piece unchecked, so it may only be called after a successful fill. An unknown
// item gets frame 0, an empty name in white and no description, while level, stars and bonuses
// still come from the piece.
void PreEquipDetail::RedrawHeader() {
    const PlayerEquipmentData& piece = *playerEquipmentData;
    const ItemData* item = GameDatas::FindItemData(piece.itemId);
    equipImageBg->SetPicture("HeroDetailImages/imgkuang_" + std::to_string(item != nullptr ? EnumValue(item->itemQuality) : 0));
    equipImage->SetPicture("ItemImages/" + std::to_string(piece.itemId));
    nameAndLevel->SetText((item != nullptr ? item->itemName : std::string()) + "<color=#DFBB91ff><b>+" +
                          std::to_string(piece.equipmentLevel()) + "</b></color>");
    nameAndLevel->color = inventory::QualityColour(item);
    const auto stars = equipview::StarPictures(piece.equipmentStar());
    for (int k = 0; k < 10; ++k) starImage[k]->SetPicture(stars[k]);
    equipDescription->SetText(item != nullptr ? item->itemDescription : std::string());
    baseAttribute->SetText(equipview::BaseAttributeText(piece));
}

void PreEquipDetail::BuildEntries(bool hint) {
    // Goes backwards so that removing a child does not shift the ones still to be visited.
    for (std::size_t i = grid->ChildCount(); i-- > 0;) grid->Child(i)->DestroyImmediate();
    std::vector<std::pair<int, PlayerEquipmentEntryData>> entries(playerEquipmentData->entryDatas.begin(),
                                                                  playerEquipmentData->entryDatas.end());
    // Cells appear in the order they are created, so the entries are sorted by position here and
    // not left in the container's order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, entry] : entries) {
        engine::Node* node = preEquipEntryGo->Instantiate(grid);
        node->SetName("Entry" + std::to_string(position));
        node->SetActive(true);
        auto* cell = node->GetComponent<PreEquipEntry>();
        if (cell == nullptr) cell = node->AddComponent<PreEquipEntry>();
        // Has to come before the fill, which ends in RedrawLock; without the host a locked entry
        // would be drawn as open.
        cell->panel = panel;
        cell->SetPreEquipEntry(playerEquipmentData, position, entry, className);
    }
    const EquipmentData* record = GameDatas::FindEquipmentData(playerEquipmentData->itemId);
    // The record's maximum sets the number of rows: 3 entries with a maximum of 5 add two unopened
    // cells. Without a record only the existing entries are shown.
    const int most = record != nullptr ? record->maxTermNum : static_cast<int>(entries.size());
    for (int k = static_cast<int>(entries.size()); k < most; ++k) {
        engine::Node* node = preLockedEquipEntryGo->Instantiate(grid);
        node->SetName("Unopened" + std::to_string(k));
        node->SetActive(true);
        auto* cell = node->GetComponent<PreLockedEquipEntry>();
        if (cell == nullptr) cell = node->AddComponent<PreLockedEquipEntry>();
        cell->panel = panel;
        cell->SetPreLockedEquipEntry(playerEquipmentData, hint);
    }
    // The height is set from the row count, with a negative maximum treated as zero, and the
    // layout is applied last, once all cells exist.
    grid->SetSize({grid->Size().x, CommonFunctions::SetGridHeight(std::max(most, 0), 1, kEntryHeight, kEntrySpacing)});
    if (auto* layout = grid->GetComponent<engine::GridLayout>()) layout->Apply();
}

// Updates the cells in place, matching them by position, and creates or removes none; a newly
// opened position therefore needs a full rebuild. Unopened cells are skipped, and a cell whose
// position has no entry keeps its old content.
void PreEquipDetail::RefillEntries() {
    for (const auto& c : grid->Children()) {
        if (c->IsDestroyed()) continue;
        auto* cell = c->GetComponent<PreEquipEntry>();
        if (cell == nullptr) continue;
        if (const PlayerEquipmentEntryData* now = playerEquipmentData->entryDatas.find(cell->position)) {
            cell->SetPreEquipEntry(playerEquipmentData, cell->position, *now, className);
        }
    }
}

// Covers level-up and star-up only; the refinement button stays pressable. The lock handlers
// switch these two off once the window for the locks has opened.
void PreEquipDetail::SetUpgradeButtonsPressable(bool pressable) {
    for (engine::Node* n : {upgradeButton, risingStarButton}) {
        if (auto* button = n->GetComponent<engine::Button>()) button->interactable = pressable;
    }
}

void PreEquipDetail::OnUpgradeButtonClick() {
    if (panel == nullptr) return;
    // The host may still hold another piece from an earlier operation, so it is replaced before
    // the window opens.
    panel->playerEquipmentData = playerEquipmentData;
    panel->OpenPropUseWindow(enItemType::UpgradeEquipmentLevel);
}

void PreEquipDetail::OnRisingStarButtonClick() {
    if (panel == nullptr) return;
    panel->playerEquipmentData = playerEquipmentData;
    panel->OpenPropUseWindow(enItemType::UpgradeEquipmentStar);
}

void PreEquipDetail::OnRefinementButtonClick() {
    if (panel == nullptr) return;
    panel->playerEquipmentData = playerEquipmentData;
    // The host's lock list is not touched here, so locks set on the entries beforehand are not
    // cleared by this click.
    panel->OpenPropUseWindow(enItemType::EquipmentWashing);
}

void PreEquipDetail::OnWearingButtonClick() {
    if (!playerEquipmentData || !playerHeroData) return;
    // The call's outcome is read back from the piece's worn state, so a refusal leaves both the
    // buttons and the host alone.
    GameCore::EquipEquipment(playerEquipmentData, playerHeroData);
    if (!playerEquipmentData->IsEquip()) return;  // not carried out: nothing changes
    ShowButtons();
    // Comes last because the host may redraw in response; nothing of the view is used after it.
    // Without a host the buttons are still updated.
    if (panel != nullptr) panel->AfterWearerChanged(*this);
}

// Mirrors the wear handler but needs no hero, so it also works in the storeroom.
void PreEquipDetail::OnTakeOffButtonClick() {
    if (!playerEquipmentData) return;
    GameCore::TakeOffEquipment(playerEquipmentData);
    if (playerEquipmentData->IsEquip()) return;  // not carried out: nothing changes
    ShowButtons();
    if (panel != nullptr) panel->AfterWearerChanged(*this);
}

void PreEquipDetail::OnDismantleButtonClick() {
    // The piece goes along as an argument and the host's current piece is not changed here, as the
    // player has yet to confirm.
    if (panel != nullptr) panel->AskDismantle(playerEquipmentData);
}
