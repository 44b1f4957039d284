// The storeroom and the shops with a late-game save (600 pieces of equipment, every prop kind):
// opening the storeroom on its all tab and switching tabs (the whole rebuild of the list included), one
// compose with its list rebuild and durable save, and one frame of the open shop with its countdown and
// red dots, headless, both redrawn in full and as a window draws it.
#include <benchmark/benchmark.h>

#include <memory>

#include "screens/inventory/StorePanel.h"
#include "screens/inventory/StoreroomPanel.h"
#include "support/LateGamePlayer.h"
#include "support/ScreenScene.h"
#include "support/WindowFrames.h"

namespace {

struct Scene {
    Scene() : scene("fk_inventory_bench_") {
        fktest::FillLateGamePlayer();
        GameCore::CheckTimerOnce();
    }
    fktest::ScreenScene scene;
};

void BM_OpenStoreroomAll(benchmark::State& state) {
    Scene s;
    engine::ScreenStack& stack = s.scene.Stack();
    stack.Get("StoreroomPanel");
    for (auto _ : state) {
        stack.Push("StoreroomPanel");
        stack.Pop();
    }
}
BENCHMARK(BM_OpenStoreroomAll)->Unit(benchmark::kMillisecond);

// The all tab to the equipment tab to the prop tab and back, one switch per iteration.
void BM_StoreroomSwitchTab(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("StoreroomPanel");
    auto* room = s.scene.Stack().Find<StoreroomPanel>();
    int i = 0;
    for (auto _ : state) {
        switch (i++ % 3) {
            case 0: room->OnEquipButtonClick(); break;
            case 1: room->OnPropButtonClick(); break;
            default: room->OnAllButtonClick(); break;
        }
    }
}
BENCHMARK(BM_StoreroomSwitchTab)->Unit(benchmark::kMillisecond);

// One compose on the prop tab: the rule with its durable save, the list rebuild and the detail redraw.
void BM_StoreroomComposeOnce(benchmark::State& state) {
    Scene s;
    int prop = 0;
    for (const auto& [id, item] : GameDatas::gameItemDatas) {
        const ItemData* next = GameDatas::FindItemData(id + 1);
        if (item->isUpgrade && next != nullptr && next->itemType == item->itemType) {
            prop = id;
            break;
        }
    }
    GameCore::AddPlayerItem(prop, 1000000);
    s.scene.Stack().Push("StoreroomPanel");
    auto* room = s.scene.Stack().Find<StoreroomPanel>();
    room->OnPropButtonClick();
    room->SynchronousRefreshPropDetail(*PlayerDatas::playerOrdinaryItemDatas.find(prop));
    PrePropDetail* detail = room->PropDetail();
    for (auto _ : state) {
        detail->UpgradingProp(prop);
        room->SynchronousRefreshStoreroomPanel();
    }
}
BENCHMARK(BM_StoreroomComposeOnce)->Unit(benchmark::kMillisecond);

// One equipment level-up from the storeroom's view (a stone of chance 1): the rule with its durable save
// and the battle-value task check, and the view re-created.
void BM_StoreroomEquipmentLevelUp(benchmark::State& state) {
    Scene s;
    GameCore::AddPlayerItem(GameDatas::goldItemId, 1000000000);
    const int stone = 92;  // 完美强化石
    GameCore::AddPlayerItem(stone, 1000000);
    s.scene.Stack().Push("StoreroomPanel");
    auto* room = s.scene.Stack().Find<StoreroomPanel>();
    room->OnEquipButtonClick();
    auto piece = PlayerDatas::playerEquipmentDataList.front();
    room->ShowEquipDetail(piece);
    room->playerEquipmentData = piece;
    room->usedPropId = stone;
    for (auto _ : state) {
        if (piece->equipmentLevel() >= 99) piece->set_equipmentLevel(1);
        room->UpgradingEquipLevel();
    }
}
BENCHMARK(BM_StoreroomEquipmentLevelUp)->Unit(benchmark::kMillisecond);

// One hold-to-use step of the storeroom's prop-use window on a level stone: the press makes one use
// (the rule with its durable save), rebuilds the storeroom's list and the view and refreshes the
// window; the release ends the repetition.
void BM_StoreroomHoldToUseStep(benchmark::State& state) {
    Scene s;
    GameCore::AddPlayerItem(GameDatas::goldItemId, 1000000000);
    const int stone = 92;  // 完美强化石
    GameCore::AddPlayerItem(stone, 1000000);
    s.scene.Stack().Push("StoreroomPanel");
    auto* room = s.scene.Stack().Find<StoreroomPanel>();
    room->OnEquipButtonClick();
    auto piece = PlayerDatas::playerEquipmentDataList.front();
    room->ShowEquipDetail(piece);
    room->playerEquipmentData = piece;
    room->OpenPropUseWindow(enItemType::UpgradeEquipmentLevel);
    for (auto _ : state) {
        if (piece->equipmentLevel() >= 99) piece->set_equipmentLevel(1);
        room->Window()->OnUseButtonDown();
        room->Window()->OnUseButtonUp();
    }
}
BENCHMARK(BM_StoreroomHoldToUseStep)->Unit(benchmark::kMillisecond);

// One frame of the open shop: its end-of-frame countdown and red dots, the update and the draw.
void BM_ShopFrame(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("StorePanel", engine::ScreenArgs(0, enShopType::EquipmentShop));
    s.scene.Frames(2);
    for (auto _ : state) {
        s.scene.App().RunFrame();
        s.scene.App().Draw();
    }
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond);

// A second of frames (60) of the open shop as a window runs them: every frame is updated (the countdown
// and the red dots) and probed, and drawn only when its picture changed (the countdown once a second),
// reported per frame.
void BM_ShopFrameAsAWindowDrawsIt(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("StorePanel", engine::ScreenArgs(0, enShopType::EquipmentShop));
    s.scene.Frames(2);
    fktest::WindowFrames window(s.scene);
    for (auto _ : state) window.RunSecond();
    window.Report(state);
}
BENCHMARK(BM_ShopFrameAsAWindowDrawsIt)->Unit(benchmark::kMillisecond);

// The frame without the draw: input, updates and routines (the countdown and red dots among them).
void BM_ShopUpdate(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("StorePanel", engine::ScreenArgs(0, enShopType::EquipmentShop));
    s.scene.Frames(2);
    for (auto _ : state) s.scene.App().RunFrame();
}
BENCHMARK(BM_ShopUpdate)->Unit(benchmark::kMicrosecond);

// The shop's own per-frame work alone: the countdown and the red dots.
void BM_ShopCountdownAndRedDots(benchmark::State& state) {
    Scene s;
    s.scene.Stack().Push("StorePanel", engine::ScreenArgs(0));
    auto* store = s.scene.Stack().Find<StorePanel>();
    for (auto _ : state) {
        store->RefreshCountdown();
        store->RefreshRedDots();
    }
}
BENCHMARK(BM_ShopCountdownAndRedDots)->Unit(benchmark::kMicrosecond);

}  // namespace
