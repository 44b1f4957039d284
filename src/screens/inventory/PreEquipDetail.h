#pragma once
// One piece of equipment's detail: picture, name with its level, up to fifty stars in tiers of ten,
// description, base bonuses, its random entries (each with its lock) and the entry positions not yet
// opened, and the buttons that level it, raise its star, wash its entries, open a position, put it on,
// take it off or dismantle it. The same view serves the storeroom and the hero detail; the screen it
// is shown on is its EquipDetailHost, which holds the piece, the locks and the stable ore the
// operations work on, does every operation once per use of the prop-use window and says what differs:
// where the window stands, what a change of wearer or a dismantle redraws, which buttons show.
//
// Shown from the hero detail (className "PreWearedEquipmentCell" for a worn piece, or
// "PreStoreroomCellOfHeroDetail" for a chooser piece) the view has a hero: an unworn piece shows the
// wear button, a piece that hero wears shows the hint dots of its position, quality-3 entries take the
// SR quality colour, and the dismantle button shows for worn pieces too. In the storeroom (no className)
// the dismantle button shows for unworn pieces only and there is no wear button.
//
// Layout "ui/PreEquipDetail": "EquipImageBg" (+ "/EquipImage"), "NameAndLevel", "Stars/Star0".."Star9",
// "EquipDescription", "BaseAttribute", "EquipQualityAndLevel/UpgradeButton" (+ "/Tip"),
// "EquipQualityAndLevel/RisingStarButton" (+ "/Tip"), "EquipQualityAndLevel/RefinementButton", "Grid",
// the cell templates "Templates/PreEquipEntry" ("TypeImage", "Introduce", "Value", "LockGo", "UnlockGo")
// and "Templates/PreLockedEquipEntry" ("PunchButton" + "/Tip"), and the bottom row "WearButton",
// "TakeoffButton", "DismantleButton" (the shown ones are centred side by side).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "player/PlayerRecords.h"
#include "screens/hero/PropUseWindow.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class PreEquipDetail;

namespace equipview {
// value × 100 rounded to two decimals (ties to even) in its shortest form, e.g. 0.05 -> "5", 0.1234 -> "12.34".
std::string Percent(float value);
// "战神自身" + the entry type's description without its last two characters.
std::string EntryIntroduce(enEquipmentEntryType type);
// The colour of an entry quality (1..7); `known` false (white) for others. Quality 3 is 80, 80, 255 in
// the storeroom and the SR quality colour on the hero detail.
engine::Color EntryColour(int quality, bool& known, bool heroDetail = false);
// The base bonuses text with its numbers highlighted.
std::string BaseAttributeText(const PlayerEquipmentData& piece);
// The ten star pictures for a star count.
std::array<std::string, 10> StarPictures(int stars);
}  // namespace equipview

// The screen a piece's detail is shown on (the storeroom, the hero detail). It holds what the
// operations act on and does one use of each; the hooks say what differs between the screens.
class EquipDetailHost {
public:
    virtual ~EquipDetailHost() = default;

    std::shared_ptr<PlayerEquipmentData> playerEquipmentData;  // the piece the operations act on
    std::vector<int> lockEntryPositionList;                    // positions locked for the next wash
    std::shared_ptr<PlayerItemData> lockPlayerItemData;        // the stable ore paying for the locks

    // One use each with the stone selected in the prop-use window; false when a hold has to end (the
    // stone is gone or the operation was refused).
    bool UpgradingEquipLevel();
    bool UpgradingEquipStarLevel();
    bool PunchingEquip();
    bool EntryRefinement();
    bool judgeStableStoneBeforeLocking(int entryPosition);
    bool judgeStableStoneBeforeUnlocking(int entryPosition);
    bool judgeStableStoneBeforeResetingEquipmentEntry();
    // Refreshes the shown view in place (after a wash, a lock or an unlock).
    void SynchronousRefreshEquipDetailForEquipmentRefinement();
    // One hold-to-use round of an equipment operation: the use, then what the screen redraws; false
    // ends the repetition (the selection display is cleared).
    bool EquipmentUseRound(enPropUseType type);
    // Opens the prop-use window for the operation that uses props of `type`, as the view's buttons do;
    // true when the window is shown. While entries are being locked the window does not close on a tap
    // beside it, so the entries stay within reach.
    bool OpenPropUseWindow(enItemType type);
    // The dismantle button: the confirmation, then the dismantle.
    void AskDismantle(const std::shared_ptr<PlayerEquipmentData>& piece);

    // ---- what differs ----
    // The shown view (the one the operations redraw), or null.
    virtual PreEquipDetail* EquipDetail() const = 0;
    // Destroys and re-creates the shown view for playerEquipmentData.
    virtual void SynchronousRefreshEquipDetail() = 0;
    // The stone selected in the prop-use window while the player still owns some of it.
    virtual std::shared_ptr<PlayerItemData> EquipStone() const = 0;
    virtual PropUseWindow* EquipPropWindow() const = 0;
    // Places and opens the window for an operation.
    virtual void OpenEquipPropWindow(enPropUseType use) = 0;
    // After one use: the lists, the hero's values and the window redrawn.
    virtual void AfterEquipmentUse(enPropUseType use) = 0;
    // After the view put its piece on or took it off.
    virtual void AfterWearerChanged(PreEquipDetail& view) = 0;
    // After a confirmed dismantle (the view showing the piece is hidden already).
    virtual void AfterDismantle(const std::shared_ptr<PlayerEquipmentData>& piece) = 0;
    // The answer to a star-up of a piece at the top star.
    virtual const char* StarCapPrompt() const = 0;
};

class PreEquipEntry : public engine::Component {
public:
    engine::Text* Introduce = nullptr;
    engine::Text* value = nullptr;
    int position = -1;
    PlayerEquipmentEntryData entry;
    std::shared_ptr<PlayerEquipmentData> ped;
    engine::Image* TypeImage = nullptr;
    engine::Node* lockGo = nullptr;
    engine::Node* unlockGo = nullptr;
    std::string className;  // the view's (empty in the storeroom)
    EquipDetailHost* panel = nullptr;

    bool Bind();
    void SetPreEquipEntry(std::shared_ptr<PlayerEquipmentData> piece, int entryPosition,
                          const PlayerEquipmentEntryData& data, const std::string& cls = {});
    void RedrawLock();
    void OnLockingButtonClick();
    void OnUnlockingButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreEquipEntry>(); }
    const char* TypeName() const override { return "PreEquipEntry"; }

private:
    bool bound_ = false;
};

class PreLockedEquipEntry : public engine::Component {
public:
    std::shared_ptr<PlayerEquipmentData> ped;
    EquipDetailHost* panel = nullptr;

    engine::Node* isRisingStarEquipmentTip = nullptr;  // the open-position hint dot

    bool Bind();
    void SetPreLockedEquipEntry(std::shared_ptr<PlayerEquipmentData> piece, bool hint = false);
    void OnPunchButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreLockedEquipEntry>(); }
    const char* TypeName() const override { return "PreLockedEquipEntry"; }

private:
    bool bound_ = false;
};

class PreEquipDetail : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;  // the hero detail's hero; null in the storeroom
    std::shared_ptr<PlayerEquipmentData> playerEquipmentData;
    engine::Image* equipImageBg = nullptr;
    engine::Image* equipImage = nullptr;
    engine::Text* nameAndLevel = nullptr;
    std::array<engine::Image*, 10> starImage{};
    engine::Text* equipDescription = nullptr;
    engine::Text* baseAttribute = nullptr;
    engine::Node* grid = nullptr;
    engine::Node* preEquipEntryGo = nullptr;
    engine::Node* preLockedEquipEntryGo = nullptr;
    engine::Node* wearingButton = nullptr;
    engine::Node* takeoffButton = nullptr;
    engine::Node* dismantleButtonGo = nullptr;
    engine::Node* upgradeButton = nullptr;
    engine::Node* risingStarButton = nullptr;
    engine::Node* isUpgradeEquipmentTip = nullptr;
    engine::Node* isRisingStarEquipmentTip = nullptr;
    std::string className;  // the hero detail's cell type that opened the view; empty in the storeroom
    EquipDetailHost* panel = nullptr;

    bool Bind();
    // The storeroom's fill.
    void SetPreEquipDetail(std::shared_ptr<PlayerEquipmentData> piece);
    // The hero detail's fill.
    void SetPreEquipDetailOfHeroDetail(std::shared_ptr<PlayerEquipmentData> piece,
                                       std::shared_ptr<PlayerHeroData> hero, std::string cls);
    bool OfHeroDetail() const { return !className.empty(); }
    // Wear / take off / dismantle as the piece and the origin call for, centred side by side.
    void ShowButtons();
    // Redraws the header (frame, picture, name and level, stars, description, base bonuses).
    void RedrawHeader();
    // Refills every entry cell from the entry that now holds its position (after a wash).
    void RefillEntries();
    void SetUpgradeButtonsPressable(bool pressable);

    void OnUpgradeButtonClick();
    void OnRisingStarButtonClick();
    void OnRefinementButtonClick();
    void OnWearingButtonClick();
    void OnTakeOffButtonClick();
    void OnDismantleButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreEquipDetail>(); }
    const char* TypeName() const override { return "PreEquipDetail"; }

private:
    void Draw();
    void BuildEntries(bool hint);
    bool bound_ = false;
};
