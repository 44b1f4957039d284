/*
 * Asks a question with one or two buttons and reports the chosen index to a handler. OnBind
 * collects the button nodes and their layout places; both ShowPanel forms pass through Show, then
 * arrange the buttons and set buttonCount_. Clicks, Enter and Esc end in OnSelectButtonClick or
 * OnBkButtonClick, which ignore input while the panel is not showing. Binding has to come before
 * showing, since the buttons are reached through the lists it fills.
 */
#include "shell/SelectPanel.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "shell/PanelAccess.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(SelectPanel)

SelectPanel* SelectPanel::Create(engine::Node& parent) { return engine::CreateScreen<SelectPanel>(parent); }

void SelectPanel::OnBind(engine::Binder& binder) {
    titleText = binder.Get<engine::Text>("Window/TitleText");
    promptText = binder.Get<engine::Text>("Window/PromptText");
    // Cleared first so that binding again does not leave nodes of an earlier layout in the lists.
    buttonTextList.clear();
    buttons_.clear();
    buttonPositions_.clear();
    // The click sound is played by the handlers themselves (they run for Enter and Esc as well).
    for (int i = 0; i < 2; ++i) {
        const std::string path = "Window/Buttons/Button" + std::to_string(i);
        binder.OnClick(path, [this, i] { OnSelectButtonClick(i); }, engine::kSilentClick);
        engine::Node* buttonNode = binder.Root().Find(path);
        buttonTextList.push_back(binder.Get<engine::Text>(path + "/Text"));
        if (buttonNode != nullptr) {
            buttons_.push_back(buttonNode);
            buttonPositions_.push_back(buttonNode->AnchoredPosition());
        }
    }
    binder.OnClick("Bk", [this] { OnBkButtonClick(); }, engine::kSilentClick);
    // buttonCount_ is read when the default action runs, not here: 2 gives index 1, 1 gives index
    // 0, and 0, before any question, gives -1, which OnSelectButtonClick rejects.
    GetNode().SetDefaultAction([this] { OnSelectButtonClick(buttonCount_ - 1); });
}

void SelectPanel::Show(const std::string& prompt, std::optional<std::string> title, bool bkClose,
                       DelDoClick handler) {
    isClickBkClose = bkClose;
    titleText->SetText(title ? *title : std::string(kDefaultTitle));
    promptText->SetText(prompt);
    doClick = std::move(handler);
    OpenSelf();
}

void SelectPanel::ShowPanel(const std::string& prompt, const std::string& leftText, const std::string& rightText,
                            DelDoClick handler, bool bkClose, std::optional<std::string> title) {
    if (titleText == nullptr) return;
    Show(prompt, std::move(title), bkClose, std::move(handler));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // The one-button form moves the first button and hides the second, so both are put back
        // here.
        buttons_[i]->SetAnchoredPosition(buttonPositions_[i]);
        buttons_[i]->SetActive(true);
    }
    buttonTextList[0]->SetText(leftText);
    buttonTextList[1]->SetText(rightText);
    buttonCount_ = 2;
}

void SelectPanel::ShowPanel(const std::string& prompt, const std::string& buttonText, DelDoClick handler,
                            bool bkClose, std::optional<std::string> title) {
    if (titleText == nullptr) return;
    Show(prompt, std::move(title), bkClose, std::move(handler));
    for (engine::Node* button : buttons_) button->SetActive(false);
    // The only button stands in the middle between the places of the two.
    buttons_[0]->SetAnchoredPosition((buttonPositions_[0] + buttonPositions_[1]) * 0.5f);
    buttonTextList[0]->SetText(buttonText);
    buttons_[0]->SetActive(true);
    buttonCount_ = 1;
}

void SelectPanel::OnSelectButtonClick(int index) {
    if (!IsShowing() || index < 0 || index >= buttonCount_) return;
    SoundController::PlayButtonSound();
    Close();
    // The handler may show the panel again with a new question and handler.
    const DelDoClick handler = doClick;
    // Calls the local copy, because a new ShowPanel assigns doClick and would otherwise replace
    // the function while it is still running.
    if (handler) handler(index);
}

void SelectPanel::OnBkButtonClick() {
    if (!IsShowing()) return;
    SoundController::PlayButtonSound();
    if (isClickBkClose) Close();
}
