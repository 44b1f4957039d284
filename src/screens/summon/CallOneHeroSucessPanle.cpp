/*
 * Shows one drawn stack as a modal result window. ShowPanel packs the shared stack into the screen
 * arguments, OnEnter keeps it in shownItem and hands it to Fill, which looks the item up in the
 * tables and switches the window between a hero's figure and a plain picture. OnBind has to have
 * run first, because Fill uses the bound widgets without testing them.
 */
#include "screens/summon/CallOneHeroSucessPanle.h"

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "player/PlayerRecords.h"
#include "screens/summon/SummonShared.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(CallOneHeroSucessPanle)

void CallOneHeroSucessPanle::OnBind(engine::Binder& binder) {
    heroAnimation = binder.Child("Window/HeroAnimation");
    // The figure's view is made here, so the layout does not depend on the media types being registered.
    if (engine::Node* figure = binder.Child("Window/HeroAnimation/Figure")) {
        skeletonGraphic = figure->GetComponent<engine::AnimationView>();
        // A view the layout already carries is reused; one is added only when the lookup finds
        // none.
        if (skeletonGraphic == nullptr) skeletonGraphic = figure->AddComponent<engine::AnimationView>();
    }
    ItemImage = binder.Get<engine::Image>("Window/ItemImage");
    heroFragmentImage = binder.Get<engine::Image>("Window/HeroFragmentImage");
    positionImage = binder.Get<engine::Image>("Window/PositionImage");
    qualityImage = binder.Get<engine::Image>("Window/QualityImage");
    nameText = binder.Get<engine::Text>("Window/NameText");
    // Bound as a silent click because the handler plays the button sound itself.
    binder.OnClick("Window/BackButton", [this] { OnBackButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Window/HeroFragmentImage", [this] { OnHeroFragmentImageClick(); }, engine::kSilentClick);
    // The empty handler means that a tap on the backdrop does not close the result.
    binder.OnClick("Bk", [] {}, engine::kSilentClick);
}

void CallOneHeroSucessPanle::ShowPanel(const std::shared_ptr<PlayerItemData>& item) {
    OpenSelf(engine::ScreenArgs(0, item));
}

void CallOneHeroSucessPanle::OnEnter(const engine::ScreenArgs& args) {
    const auto* item = args.Get<std::shared_ptr<PlayerItemData>>();
    // Holding the shared pointer keeps the stack alive while the panel refers to it. Without one
    // in the arguments shownItem is null and Fill is skipped.
    shownItem = item != nullptr ? *item : nullptr;
    if (shownItem) Fill(*shownItem);
}

void CallOneHeroSucessPanle::Fill(const PlayerItemData& stack) {
    // Hidden first and shown again only for fragments, so an earlier fragment result leaves no
    // icon behind.
    heroFragmentImage->GetNode().SetActive(false);
    const ItemData* item = GameDatas::FindItemData(stack.itemId);
    // An item id the tables don't know leaves a window without figure, picture or name instead of
    // a null access below.
    if (item == nullptr) {
        heroAnimation->SetActive(false);
        ItemImage->GetNode().SetActive(false);
        positionImage->GetNode().SetActive(false);
        nameText->SetText("");
        return;
    }
    // Null also for a fragment whose hero is not in the tables; such an item falls through to the
    // plain picture.
    const HeroData* hero = summon::HeroOfItem(*item);
    if (hero != nullptr) {
        if (item->itemType == enItemType::HeroFragments) {
            heroFragmentImage->SetPicture(summon::kItemImages + std::to_string(item->itemId));
            heroFragmentImage->GetNode().SetActive(true);
        }
        // The figure goes by the hero's id, while the fragment icon above goes by the fragment
        // item's own id.
        summon::ShowHeroFigure(*skeletonGraphic, hero->itemId);
        skeletonGraphic->Play("idle", true);
        // The role's number completes the picture name: a value of 2 gives
        // "TempleItemImages/Location2".
        positionImage->SetPicture(summon::kLocationImages +
                                  std::to_string(static_cast<int>(hero->battleUnitItemFeature)));
        positionImage->GetNode().SetActive(true);
        heroAnimation->SetActive(true);
        ItemImage->GetNode().SetActive(false);
    } else {
        ItemImage->SetPicture(summon::kItemImages + std::to_string(item->itemId));
        ItemImage->GetNode().SetActive(true);
        heroAnimation->SetActive(false);
        positionImage->GetNode().SetActive(false);
    }
    qualityImage->SetPicture(summon::kQualityImages + std::to_string(static_cast<int>(item->itemQuality)));
    nameText->SetText(item->itemName);
    nameText->color = summon::QualityColour(item->itemQuality);
}

void CallOneHeroSucessPanle::OnBackButtonClick() {
    SoundController::PlayButtonSound();
    Close();
}

void CallOneHeroSucessPanle::OnHeroFragmentImageClick() {
    SoundController::PlayButtonSound();
    summon::ShowFragmentExplanation();
}
