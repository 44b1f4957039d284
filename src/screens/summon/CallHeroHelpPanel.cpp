/*
 * Fills a list with the summon pool's heroes and their rates. OnEnter walks the pool table, copies
 * the template cell for each entry that is really a hero and hands hero and probability to the
 * cell, which fetched its widgets in OnAttach and formats the rate with RateText. Cells are
 * removed both on entering and on closing, so a reopened panel starts from the template alone.
 */
#include "screens/summon/CallHeroHelpPanel.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "screens/summon/SummonShared.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(CallHeroHelpPanel)

namespace {
// Gives null both for a missing child and for a child without that component, so callers need a
// single test.
template <typename T>
T* At(engine::Node& node, const char* path) {
    engine::Node* child = node.Find(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}
}  // namespace

std::string CallHeroHelpPanel::RateText(double prob) {
    if (!std::isfinite(prob)) return "0%";
    // Hundredths of a percent, rounded half to even on the decimal value the table gives: the
    // product is first cut to 9 decimals so 0.0125 (stored a hair off) counts as exactly 1.25.
    const double percent = prob * 100.0;
    const double scaled = std::round(percent * 100.0 * 1e7) / 1e7;
    double hundredths = std::floor(scaled);
    // Ties go to the even neighbour: 0.00125 gives 12.5 hundredths and stays at 12 ("0.12%"),
    // while 0.00135 gives 13.5 and goes up to 14 ("0.14%").
    const double fraction = scaled - hundredths;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(hundredths, 2.0) != 0.0)) hundredths += 1.0;
    const long long n = static_cast<long long>(hundredths);
    const long long whole = n / 100;
    const long long cents = std::llabs(n % 100);
    char text[64];
    // Trailing zeros are dropped: 200 hundredths read "2%", 250 read "2.5%" and 205 read "2.05%".
    // The zero padding in the last form matters, as 205 would otherwise read like 250.
    if (cents == 0) {
        std::snprintf(text, sizeof text, "%lld%%", whole);
    } else if (cents % 10 == 0) {
        std::snprintf(text, sizeof text, "%lld.%lld%%", whole, cents / 10);
    } else {
        std::snprintf(text, sizeof text, "%lld.%02lld%%", whole, cents);
    }
    return text;
}

void PreCallHeroHelpItem::OnAttach() {
    engine::Node& n = GetNode();
    heroBoxImage = At<engine::Image>(n, "HeroBoxImage");
    heroImage = At<engine::Image>(n, "HeroBoxImage/HeroImage");
    nameText = At<engine::Text>(n, "NameText");
    qualityImage = At<engine::Image>(n, "QualityImage");
    dwImage = At<engine::Image>(n, "DwImage");
    rateText = At<engine::Text>(n, "RateText");
}

void PreCallHeroHelpItem::SetData(const HeroData& hero, double prob) {
    // One missing widget leaves the whole cell as the template drew it, not half filled.
    if (!heroBoxImage || !heroImage || !nameText || !qualityImage || !dwImage || !rateText) return;
    const int quality = static_cast<int>(hero.itemQuality);
    heroBoxImage->SetPicture(summon::kHelpFrameImages + std::to_string(quality));
    heroImage->SetPicture(summon::kItemImages + std::to_string(hero.itemId));
    nameText->SetText(hero.itemName);
    nameText->color = summon::QualityColour(hero.itemQuality);
    qualityImage->SetPicture(summon::kQualityImages + std::to_string(quality));
    dwImage->SetPicture(summon::kLocationImages + std::to_string(static_cast<int>(hero.battleUnitItemFeature)));
    rateText->SetText(CallHeroHelpPanel::RateText(prob));
}

void CallHeroHelpPanel::OnBind(engine::Binder& binder) {
    helpRootGo = &binder.Root();
    helpContentTransform = binder.Child("Window/List/Viewport/Content");
    preCallHeroHelpItemGo = binder.Child("Window/List/Viewport/Content/Template");
    // The close button and the backdrop are both silent in the binder because the handler plays
    // the sound itself.
    binder.OnClick("Window/CloseButton", [this] { OnHelpCloseButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Bk", [this] { OnHelpCloseButtonClick(); }, engine::kSilentClick);
}

void CallHeroHelpPanel::OnEnter(const engine::ScreenArgs&) {
    ClearCells();
    for (const auto& [itemId, data] : GameDatas::heroCallProbDatas) {
        const ItemData* item = GameDatas::FindItemData(itemId);
        // An id must be a hero in the item table and also have hero data; other pool entries get
        // no cell.
        if (item == nullptr || item->itemType != enItemType::Hero) continue;
        const HeroData* hero = GameDatas::FindHeroData(itemId);
        if (hero == nullptr) continue;
        engine::Node* cell = preCallHeroHelpItemGo->Instantiate(helpContentTransform);
        cell->SetName("Hero" + std::to_string(itemId));
        cell->SetActive(true);
        cell->AddComponent<PreCallHeroHelpItem>()->SetData(*hero, data.prob);
    }
    if (auto* list = At<engine::ScrollList>(GetNode(), "Window/List")) list->ScrollToTop();
}

void CallHeroHelpPanel::ClearCells() {
    // Collects the cells first and destroys them afterwards, because destroying a child while
    // looping over Children() would change the list being walked. The template is kept for the
    // next opening.
    std::vector<engine::Node*> cells;
    for (const auto& child : helpContentTransform->Children()) {
        if (child.get() != preCallHeroHelpItemGo) cells.push_back(child.get());
    }
    for (engine::Node* cell : cells) cell->DestroyImmediate();
}

// Shared by both click areas and the back key, and CallHeroPanel calls it too, so each way out
// plays the sound and clears the cells.
void CallHeroHelpPanel::OnHelpCloseButtonClick() {
    SoundController::PlayButtonSound();
    ClearCells();
    Close();
}
