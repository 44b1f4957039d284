#pragma once
// The hero's six equipment slots on the hero detail: a worn piece's cell (its detail in the worn-item
// window), a wear button on an empty position (the chooser of unworn pieces for that position) and the
// chooser's cells. A piece's detail is the equipment detail view (PreEquipDetail, the storeroom's view
// too) with the hero detail panel as its host.
#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

class PlayerHeroData;
class PlayerEquipmentData;
class PlayerHeroDetailPanel;

class PreWearButton : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    int equipmentPosition = 0;
    engine::Image* equipPositionImage = nullptr;
    engine::Node* isEquipEquipmentTip = nullptr;
    PlayerHeroDetailPanel* panel = nullptr;
    bool Bind();
    void SetWearButton(int position, std::shared_ptr<PlayerHeroData> hero);
    void OnAddEquipButtonClick();
    const char* TypeName() const override { return "PreWearButton"; }
};

class PreWearedEquipmentCell : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    std::shared_ptr<PlayerEquipmentData> ped;
    engine::Image* equipImageBg = nullptr;
    engine::Image* equip = nullptr;
    engine::Text* equipLevel = nullptr;
    engine::Node* isChoose = nullptr;
    engine::Node* isUpgradeEquipmentTip = nullptr;
    PlayerHeroDetailPanel* panel = nullptr;
    bool Bind();
    void SetEquipmentCell(std::shared_ptr<PlayerHeroData> hero, std::shared_ptr<PlayerEquipmentData> piece, int position);
    void OnEquipButtonClick();
    const char* TypeName() const override { return "PreWearedEquipmentCell"; }
};

class PreStoreroomCellOfHeroDetail : public engine::Component {
public:
    std::shared_ptr<PlayerHeroData> playerHeroData;
    int itemId = 0;
    std::shared_ptr<PlayerEquipmentData> ped;
    engine::Image* BgImage = nullptr;
    engine::Image* itemImage = nullptr;
    engine::Node* IsWeared = nullptr;
    engine::Text* itemValue = nullptr;
    engine::Text* itemName = nullptr;
    engine::Node* isChoose = nullptr;
    PlayerHeroDetailPanel* panel = nullptr;
    bool Bind();
    void SetStoreroomCell(std::shared_ptr<PlayerEquipmentData> item, std::shared_ptr<PlayerHeroData> hero);
    void refreshStoreroomCell();
    void OnDetailButtonClick();
    const char* TypeName() const override { return "PreStoreroomCellOfHeroDetail"; }
};
