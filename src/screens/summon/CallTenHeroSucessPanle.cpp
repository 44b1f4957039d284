/*
 * Lays out the results of a ten-fold summon as cards cloned from a hidden template. OnEnter clears
 * the cards of the previous showing, clones one per list entry and has each card fill itself from
 * its stack, then restarts the fade of the hint. A card finds its own widgets when it is attached,
 * so attaching has to come before filling. The panel keeps no copy of the list; the cards are the
 * only trace of it.
 */
#include "screens/summon/CallTenHeroSucessPanle.h"

#include <algorithm>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/summon/SummonShared.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(CallTenHeroSucessPanle)

namespace {

// Looks a widget up below a card and gives nullptr both for a missing child and for a child
// without that component, so callers have one test to make.
template <typename T>
T* At(engine::Node& node, const char* path) {
    engine::Node* child = node.Find(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

// The name colour and card background that belong to one quality.
struct CardLook {
    engine::Color name;
    const char* background;
};

// These name colours are fixed here, whereas the single-summon panel takes its colour from the
// tables through QualityColour. A change in the tables therefore does not reach the cards.
CardLook LookOf(enItemQuality quality) {
    switch (quality) {
        case enItemQuality::N: return {{1, 1, 1, 1}, "CallHeroPanel/car_n"};
        case enItemQuality::R: return {{0, 1, 0, 1}, "CallHeroPanel/car_r"};
        case enItemQuality::SR: return {{0, 0, 1, 1}, "CallHeroPanel/car_sr"};
        case enItemQuality::SSR: return {{1, 0, 1, 1}, "CallHeroPanel/car_ssr"};
        case enItemQuality::SP: return {{240 / 255.0f, 160 / 255.0f, 8 / 255.0f, 1}, "CallHeroPanel/car_sp"};
        case enItemQuality::LG: return {{240 / 255.0f, 74 / 255.0f, 8 / 255.0f, 1}, "CallHeroPanel/car_lg"};
    }
    // Reached only by a number outside the named qualities, which gets the same look as N.
    return {{1, 1, 1, 1}, "CallHeroPanel/car_n"};
}

}  // namespace

// ---- a card ----

void PreCallTenItem::OnAttach() {
    engine::Node& n = GetNode();
    bgImage = At<engine::Image>(n, "BgImage");
    positionImage = At<engine::Image>(n, "PositionImage");
    itemImage = At<engine::Image>(n, "ItemImage");
    itemHeroImage = At<engine::Image>(n, "ItemHeroImage");
    qualityImage = At<engine::Image>(n, "QualityImage");
    itemName = At<engine::Text>(n, "ItemName");
    heroFragmentImage = At<engine::Image>(n, "HeroFragmentImage");
    // The button sits on the same node as the fragment icon. Without one the icon still shows but
    // has no tap handler.
    if (auto* button = At<engine::Button>(n, "HeroFragmentImage")) {
        button->onClick.AddListener([this] { OnHeroFragmentImageClick(); });
    }
}

void PreCallTenItem::SetCallTenHeroItemData(const PlayerItemData& stack) {
    // One missing widget leaves the whole card as the template has it, so the lines below need no
    // tests of their own.
    if (!bgImage || !positionImage || !itemImage || !itemHeroImage || !qualityImage || !itemName || !heroFragmentImage) {
        return;
    }
    heroFragmentImage->GetNode().SetActive(false);
    const ItemData* item = GameDatas::FindItemData(stack.itemId);
    // An unknown item id keeps the template's look, apart from the fragment icon hidden just
    // before.
    if (item == nullptr) return;
    if (const HeroData* hero = summon::HeroOfItem(*item)) {
        if (item->itemType == enItemType::HeroFragments) {
            heroFragmentImage->SetPicture(summon::kItemImages + std::to_string(item->itemId));
            heroFragmentImage->GetNode().SetActive(true);
        }
        // Portrait and role badge come from the hero, also when the drawn item is that hero's
        // fragment; name, quality and background come from the item itself.
        itemHeroImage->SetPicture(summon::kTenPortraitImages + std::to_string(hero->itemId));
        positionImage->SetPicture(summon::kTenPositionImages +
                                  std::to_string(static_cast<int>(hero->battleUnitItemFeature)));
        itemHeroImage->GetNode().SetActive(true);
        positionImage->GetNode().SetActive(true);
        itemImage->GetNode().SetActive(false);
    } else {
        itemImage->SetPicture(summon::kItemImages + std::to_string(item->itemId));
        itemImage->GetNode().SetActive(true);
        itemHeroImage->GetNode().SetActive(false);
        positionImage->GetNode().SetActive(false);
    }
    qualityImage->SetPicture(summon::kQualityImages + std::to_string(static_cast<int>(item->itemQuality)));
    itemName->SetText(item->itemName);
    const CardLook look = LookOf(item->itemQuality);
    itemName->color = look.name;
    bgImage->SetPicture(look.background);
}

void PreCallTenItem::OnHeroFragmentImageClick() {
    SoundController::PlayButtonSound();
    summon::ShowFragmentExplanation();
}

// ---- the panel ----

void CallTenHeroSucessPanle::OnBind(engine::Binder& binder) {
    grid = binder.Child("Window/Grid");
    preCallTenItemGo = binder.Child("Window/Grid/Template");
    imageTip = binder.Get<engine::Image>("Window/ImageTip");
    textTip = binder.Get<engine::Text>("Window/TextTip");
    binder.OnClick("Window/BackButton", [this] { OnBackButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Bk", [] {}, engine::kSilentClick);
}

void CallTenHeroSucessPanle::ShowPanel(const std::vector<std::shared_ptr<PlayerItemData>>& list) {
    OpenSelf(engine::ScreenArgs(0, list));
}

void CallTenHeroSucessPanle::OnEnter(const engine::ScreenArgs& args) {
    // The old cards are collected before any is destroyed, since destroying them changes the child
    // list being walked. The template lives in the same grid and must be spared, as every new card
    // is cloned from it.
    std::vector<engine::Node*> old;
    for (const auto& child : grid->Children()) {
        if (child.get() != preCallTenItemGo) old.push_back(child.get());
    }
    for (engine::Node* cell : old) cell->DestroyImmediate();
    if (const auto* list = args.Get<std::vector<std::shared_ptr<PlayerItemData>>>()) {
        int index = 0;
        for (const auto& item : *list) {
            engine::Node* cell = preCallTenItemGo->Instantiate(grid);
            cell->SetName("Card" + std::to_string(index++));
            // The clone is made from the hidden template, so it has to be switched on.
            cell->SetActive(true);
            auto* card = cell->AddComponent<PreCallTenItem>();
            // A null entry still takes up a card and a number: with a null third entry, "Card2"
            // keeps the template's look and the next one is "Card3".
            if (item) card->SetCallTenHeroItemData(*item);
        }
    }
    // An earlier fade is stopped first, or two routines would write the same colours. It may have
    // left the hint transparent, hence the reset to full white.
    fade_.Stop();
    imageTip->color = engine::Color::White();
    textTip->color = engine::Color::White();
    fade_ = GetNode().StartRoutine(FadeTips());
}

// Works from the time since the start, not from the last alpha, so the length does not depend on
// the frame rate: 255 / 5 = 51 steps of 0.02 s, about 1.02 s. At 0.1 s, 5 steps have passed and
// alpha is 255 - 25 = 230.
engine::Routine CallTenHeroSucessPanle::FadeTips() {
    // One step of 5/255 per 0.02 s of the clock, however long a frame is (a frame may cover several).
    const double start = engine::Time::time();
    int alpha = 255;
    while (alpha > 0) {
        co_await engine::NextFrame();
        // The small addition keeps a quotient such as 2.9999999 from being cut down to 2.
        const int steps = static_cast<int>((engine::Time::time() - start) / kFadeStepSeconds + 1e-6);
        // The clamp matters after a long frame: 60 steps would give -45, which becomes 0 and ends
        // the loop.
        alpha = std::max(0, 255 - kFadeStep * steps);
        imageTip->color = engine::Color{1, 1, 1, alpha / 255.0f};
        textTip->color = engine::Color{1, 1, 1, alpha / 255.0f};
    }
}

void CallTenHeroSucessPanle::OnBackButtonClick() {
    SoundController::PlayButtonSound();
    Close();
}
