#pragma once
// The generic item cell: an item's frame in its quality, its picture, its name in the quality colour
// and its count ("x5"), for rewards and drops on every screen. A tap plays the click sound and then
// calls the user's callback with the stack; without a callback a hero opens the hero detail as a
// preview and any other item shows its description.
//
// Layout "ui/PreGameItem" (the cell's root carries the component and a Button): "ItemBkImage",
// "ItemBkImage/ItemImage", "ItemNameText", "CountText". Screens instantiate it (or clone a cell made
// from it) once per entry.
#include <functional>
#include <memory>

#include "engine/Component.h"

namespace engine {
class Button;
class Image;
class Node;
class Text;
}  // namespace engine

class PlayerItemData;
class PlayerHeroData;

class PreGameItem : public engine::Component {
public:
    using DoItemClick = std::function<void(const std::shared_ptr<PlayerItemData>& stack)>;

    static constexpr const char* kLayout = "ui/PreGameItem";
    static constexpr const char* kFramePrefix = "ArrayPanelHeroImages/kuang_";
    static constexpr const char* kItemImagePrefix = "ItemImages/";
    static constexpr const char* kConfirmButton = "确  定";

    // The screen a hero's cell opens with a preview hero (bag number -2) as its payload.
    static constexpr const char* kHeroDetailScreen = "PlayerHeroDetailPanel";
    // When set, a hero's cell calls this instead of opening the hero detail (tests and tools).
    static std::function<void(const std::shared_ptr<PlayerHeroData>& previewHero)> openHeroPreview;

    // A new cell from the layout under `parent` (last child), or null when the layout is missing.
    static PreGameItem* Create(engine::Node& parent);

    // Shows a stack the player holds or one made for display.
    void SetDatas(std::shared_ptr<PlayerItemData> stack, DoItemClick doItemClick = nullptr);
    // Makes a stack of that item and count for display and shows it.
    void SetDatas(int itemId, int itemCount, DoItemClick doItemClick = nullptr);
    // The cell's tap handler.
    void OnItemButtonClick();

    engine::Image* itemBkImage = nullptr;
    engine::Image* itemImage = nullptr;
    engine::Text* itemNameText = nullptr;
    engine::Text* countText = nullptr;
    std::shared_ptr<PlayerItemData> playerItemData;
    DoItemClick doItemClick;

    // Clones (cells copied from a template cell) bind to their own children.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PreGameItem>(); }
    void OnAttach() override;
    void OnLayoutLoaded() override { Bind(); }
    const char* TypeName() const override { return "PreGameItem"; }

private:
    bool Bind();
    bool bound_ = false;
};
