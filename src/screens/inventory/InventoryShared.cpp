/*
 * Looks up item records to settle a display count and a name colour, and sends short notices to
 * the select panel; an item or quality without a record falls back to the given count or to white.
 */
#include "screens/inventory/InventoryShared.h"

#include "data/GameDatas.h"
#include "shell/PanelAccess.h"
#include "shell/SelectPanel.h"

namespace inventory {

int GrantedCount(int itemId, int count) {
    const ItemData* item = GameDatas::FindItemData(itemId);
    if (item != nullptr && (item->itemType == enItemType::Hero || item->itemType == enItemType::Equipment)) return 1;
    return count;
}

engine::Color QualityColour(const ItemData* item) {
    if (item == nullptr) return engine::Color::White();
    if (const GameColor* c = GameDatas::qualityColors.find(item->itemQuality)) {
        return engine::Color::FromBytes(c->r, c->g, c->b, c->a);
    }
    return engine::Color::White();
}

void Notice(std::string_view text) {
    // When no SelectPanel is found the notice is dropped silently.
    if (SelectPanel* select = FindPanel<SelectPanel>()) select->ShowPanel(std::string(text), "确  定", nullptr, true);
}

void NoticeAdClosedEarly() { Notice(GameDatas::NoUserRewardString); }
void NoticeNoAd() { Notice(GameDatas::NoRewardVedioAd); }

}  // namespace inventory
