/*
 * Fills a grid with the gift's reward cells on each entry and takes a typed code. A commit passes
 * three gates in turn: a non-empty text, the digest check, and the claimed flag in the user data;
 * only then is the gift granted. Commit and close both leave through Hide, which removes the cells
 * before closing.
 */
#include "screens/hub/SupportPanel.h"

#include <vector>

#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "platform/Settings.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "screens/hub/StartGamePanel.h"
#include "shell/GameManager.h"
#include "shell/PreGameItem.h"
#include "shell/PromptPanel.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(SupportPanel)

namespace {
// Without a game manager or its settings, a default-constructed Settings does the check, so the
// result then rests on its default values.
bool IsRightCode(const std::string& entered) {
    const platform::Settings* settings = GameManager::insta != nullptr ? GameManager::insta->GetSettings() : nullptr;
    if (settings != nullptr) return settings->CheckGiftCode(entered);
    return platform::Settings().CheckGiftCode(entered);
}
}  // namespace

void SupportPanel::OnBind(engine::Binder& binder) {
    itemGird = binder.Child("Window/Rewards");
    preSmallItemGo = binder.Child("Window/Rewards/ItemTemplate");
    inputField = binder.Get<engine::InputField>("Window/InputField");
    binder.OnClick("Window/CommitButton", [this] { OnCommitButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Window/CloseButton", [this] { OnCloseButtonClick(); }, engine::kSilentClick);
    binder.OnClick("Bk", [] {}, engine::kSilentClick);
}

void SupportPanel::ShowPanel() { OpenSelf(engine::ScreenArgs(0)); }

void SupportPanel::OnEnter(const engine::ScreenArgs&) {
    ClearCells();
    for (const auto& [itemId, count] : GameDatas::wechatRewards) {
        engine::Node* cell = preSmallItemGo->Instantiate(itemGird);
        cell->SetName("Item" + std::to_string(itemId));
        cell->SetActive(true);
        auto* item = cell->GetComponent<PreGameItem>();
        // A template without a PreGameItem still leaves its activated copy in the grid, only
        // unfilled.
        if (item == nullptr) continue;
        item->SetDatas(itemId, count);
        // Long names (a hero's fragments) shrink to their box instead of being cut.
        if (engine::Text* name = item->itemNameText) {
            // The size drops one step at a time until the name fits or reaches kMinNameFontSize. A
            // name still too wide at 18 stays at 18.
            const float width = name->GetNode().Size().x;
            while (name->fontSize > kMinNameFontSize && name->PreferredWidth() > width) --name->fontSize;
        }
    }
}

void SupportPanel::ClearCells() {
    // The cells are collected first and destroyed afterwards, so the child list is not changed
    // while it is walked. The template is spared, as the next entry copies it again.
    std::vector<engine::Node*> cells;
    for (const auto& child : itemGird->Children()) {
        if (child.get() != preSmallItemGo) cells.push_back(child.get());
    }
    for (engine::Node* cell : cells) cell->DestroyImmediate();
}

void SupportPanel::OnCommitButtonClick() {
    SoundController::PlayButtonSound();
    const std::string code = inputField->GetText();
    if (code.empty()) {
        PromptPanel::Show(kEmptyCodeText, true);
        return;
    }
    if (!IsRightCode(code)) {
        PromptPanel::Show(kWrongCodeText, true);
        return;
    }
    // The hub hides the button once claimed; a panel left open from before cannot claim twice.
    const bool claimed = PlayerDatas::userDatas.has_value() && PlayerDatas::userDatas->isClaimWeChat;
    // Reached only with a right code; a wrong one stays in the input to be corrected.
    inputField->SetText("");
    Hide();
    // Without user data a right code closes the panel and grants nothing.
    if (!claimed && PlayerDatas::userDatas.has_value()) {
        PromptPanel::Show(kClaimedText, false);
        GameCore::DoClaimWeChat();
    }
    // Comes after the grant, so that the hub's button is decided by the new claim state.
    if (Stack() != nullptr) {
        if (auto* hubPanel = Stack()->Find<StartGamePanel>()) hubPanel->RefreshWeChatButton();
    }
}

void SupportPanel::OnCloseButtonClick() {
    SoundController::PlayButtonSound();
    Hide();
}

void SupportPanel::Hide() {
    ClearCells();
    Close();
}
