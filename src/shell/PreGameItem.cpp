/*
 * Builds, fills and answers taps on one reusable item cell. Create instantiates the layout and
 * gives up unless Bind finds the widgets. SetDatas then stores a stack and a callback and paints
 * from them, and the tap handler later works from that same stored pair, so what a tap does
 * follows the latest SetDatas. Item details are looked up by id in the game tables both when
 * painting and when a tap has no callback.
 */
#include "shell/PreGameItem.h"

#include <string>

#include "data/GameDatas.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "shell/PanelAccess.h"
#include "shell/SelectPanel.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"

// One hook shared by all cells; while it is empty, hero taps go to the screen stack.
std::function<void(const std::shared_ptr<PlayerHeroData>&)> PreGameItem::openHeroPreview;

namespace {

engine::Color ToColor(const GameColor& c) { return engine::Color::FromBytes(c.r, c.g, c.b, c.a); }

}  // namespace

PreGameItem* PreGameItem::Create(engine::Node& parent) {
    RegisterShellComponents();
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    PreGameItem* cell = node != nullptr ? node->GetComponent<PreGameItem>() : nullptr;
    // Bind may have run already while the layout loaded; it then just returns true. On failure the
    // node is destroyed too, so no half-built cell stays under the parent.
    if (cell == nullptr || !cell->Bind()) {
        if (node != nullptr) node->DestroyImmediate();
        return nullptr;
    }
    return cell;
}

void PreGameItem::OnAttach() {
    // A cell added by code to a finished tree binds at once; one built by a layout waits for its children.
    if (Owner() != nullptr && Owner()->ChildCount() > 0) Bind();
}

// Can be called repeatedly: after one success it returns at once, so the click handler is hooked a
// single time. A failure leaves bound_ false, and the next SetDatas tries again.
bool PreGameItem::Bind() {
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Binder binder(GetNode(), kLayout);
    itemBkImage = binder.Get<engine::Image>("ItemBkImage");
    itemImage = binder.Get<engine::Image>("ItemBkImage/ItemImage");
    itemNameText = binder.Get<engine::Text>("ItemNameText");
    countText = binder.Get<engine::Text>("CountText");
    if (!binder.Ok()) {
        engine::LogError(binder.Error());
        return false;
    }
    // OnItemButtonClick plays the click sound itself.
    binder.OnClick("", [this] { OnItemButtonClick(); }, engine::kSilentClick);
    bound_ = true;
    return true;
}

void PreGameItem::SetDatas(int itemId, int itemCount, DoItemClick callback) {
    SetDatas(std::make_shared<PlayerItemData>(itemId, itemCount), std::move(callback));
}

// The stack and callback are stored before binding, so they are kept even when the widgets are
// missing and nothing can be painted. A null stack blanks the cell, and a tap on it then only
// plays the sound.
void PreGameItem::SetDatas(std::shared_ptr<PlayerItemData> stack, DoItemClick callback) {
    playerItemData = std::move(stack);
    doItemClick = std::move(callback);
    if (!Bind()) return;
    if (!playerItemData) {
        itemBkImage->SetPicture({});
        itemImage->SetPicture({});
        itemNameText->SetText({});
        countText->SetText({});
        return;
    }
    const ItemData* item = GameDatas::FindItemData(playerItemData->itemId);
    if (item == nullptr) {
        // An id the tables do not know: show what can be shown and say so in the log.
        engine::LogError("物品格子: 没有这个物品 " + std::to_string(playerItemData->itemId));
        itemBkImage->SetPicture(kFramePrefix + std::to_string(EnumValue(enItemQuality::N)));
        itemImage->SetPicture({});
        itemNameText->SetText({});
    } else {
        const int quality = static_cast<int>(EnumValue(item->itemQuality));
        // The picture name is the prefix plus a number: a quality value of 3 gives
        // "ArrayPanelHeroImages/kuang_3", and item 12 gives "ItemImages/12".
        itemBkImage->SetPicture(kFramePrefix + std::to_string(quality));
        itemImage->SetPicture(kItemImagePrefix + std::to_string(item->itemId));
        itemNameText->SetText(item->itemName);
        if (const GameColor* colour = GameDatas::qualityColors.find(item->itemQuality)) {
            itemNameText->color = ToColor(*colour);
        }
    }
    countText->SetText("x" + std::to_string(playerItemData->itemCount()));
}

void PreGameItem::OnItemButtonClick() {
    SoundController::PlayButtonSound();
    if (!playerItemData) return;
    if (doItemClick) {
        const DoItemClick callback = doItemClick;  // the callback may refill this cell
        callback(playerItemData);
        return;
    }
    const ItemData* item = GameDatas::FindItemData(playerItemData->itemId);
    if (item == nullptr) return;
    if (item->itemType == enItemType::Hero) {
        // The item id serves as the hero id here.
        auto preview = std::make_shared<PlayerHeroData>(item->itemId, -2);
        if (openHeroPreview) {
            openHeroPreview(preview);
            return;
        }
        // The hero detail shows a preview hero (bag number -2) when this build has it.
        engine::ScreenStack* stack = engine::ScreenStack::Current();
        // The screen is pushed only if it is registered; otherwise the hero falls through to the
        // description below, like any other item.
        if (stack != nullptr && engine::ScreenRegistry::Find(kHeroDetailScreen) != nullptr) {
            stack->Push(kHeroDetailScreen, engine::ScreenArgs(0, preview));
            return;
        }
    }
    if (SelectPanel* select = FindPanel<SelectPanel>()) {
        select->ShowPanel(item->itemDescription, kConfirmButton, nullptr, true);
    }
}
