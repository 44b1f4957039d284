#pragma once
// The storeroom's view of one piece of equipment: picture, name with its level, up to fifty stars in
// tiers of ten, description, base bonuses, its random entries (each with its lock) and the entry
// positions not yet opened, and the buttons that level it, raise its star, wash its entries, open a
// position, take it off or dismantle it. The operations themselves are the storeroom's.
//
// Layout "ui/PreEquipDetail": "EquipImageBg" (+ "/EquipImage"), "NameAndLevel", "Stars/Star0".."Star9",
// "EquipDescription", "BaseAttribute", "EquipQualityAndLevel/UpgradeButton",
// "EquipQualityAndLevel/RisingStarButton", "EquipQualityAndLevel/RefinementButton", "Grid", the cell
// templates "Templates/PreEquipEntry" ("TypeImage", "Introduce", "Value", "LockGo", "UnlockGo") and
// "Templates/PreLockedEquipEntry" ("PunchButton"), "TakeoffButton", "DismantleButton".
#include <array>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "player/PlayerRecords.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class StoreroomPanel;

namespace equipview {
// value × 100 rounded to two decimals (ties to even) in its shortest form, e.g. 0.05 -> "5", 0.1234 -> "12.34".
std::string Percent(float value);
// "战神自身" + the entry type's description without its last two characters.
std::string EntryIntroduce(enEquipmentEntryType type);
// The storeroom's colour of an entry quality (1..7); nullopt-like: white for others.
engine::Color EntryColour(int quality, bool& known);
// The base bonuses text with its numbers highlighted.
std::string BaseAttributeText(const PlayerEquipmentData& piece);
// The ten star pictures for a star count.
std::array<std::string, 10> StarPictures(int stars);
}  // namespace equipview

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
    StoreroomPanel* panel = nullptr;

    bool Bind();
    void SetPreEquipEntry(std::shared_ptr<PlayerEquipmentData> piece, int entryPosition,
                          const PlayerEquipmentEntryData& data);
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
    StoreroomPanel* panel = nullptr;

    bool Bind();
    void SetPreLockedEquipEntry(std::shared_ptr<PlayerEquipmentData> piece);
    void OnPunchButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreLockedEquipEntry>(); }
    const char* TypeName() const override { return "PreLockedEquipEntry"; }

private:
    bool bound_ = false;
};

class PreEquipDetail : public engine::Component {
public:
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
    engine::Node* takeoffButton = nullptr;
    engine::Node* dismantleButtonGo = nullptr;
    engine::Node* upgradeButton = nullptr;
    engine::Node* risingStarButton = nullptr;
    StoreroomPanel* panel = nullptr;

    bool Bind();
    void SetPreEquipDetail(std::shared_ptr<PlayerEquipmentData> piece);
    // Redraws the header (frame, picture, name and level, stars, description, base bonuses).
    void RedrawHeader();
    // Refills every entry cell from the entry that now holds its position (after a wash).
    void RefillEntries();
    void SetUpgradeButtonsPressable(bool pressable);

    void OnUpgradeButtonClick();
    void OnRisingStarButtonClick();
    void OnRefinementButtonClick();
    void OnTakeOffButtonClick();
    void OnDismantleButtonClick();

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreEquipDetail>(); }
    const char* TypeName() const override { return "PreEquipDetail"; }

private:
    void BuildEntries();
    bool bound_ = false;
};
