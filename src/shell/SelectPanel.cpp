#include "shell/SelectPanel.h"

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "shell/PanelAccess.h"
#include "shell/ShellComponents.h"
#include "shell/SoundController.h"

SelectPanel* SelectPanel::Create(engine::Node& parent) {
    RegisterShellComponents();
    engine::Node* node = engine::LayoutLoader::Instantiate(kLayout, &parent);
    SelectPanel* panel = node != nullptr ? node->GetComponent<SelectPanel>() : nullptr;
    if (panel == nullptr || !panel->Bind()) {
        engine::LogError("选择面板的布局不完整: " + std::string(kLayout));
        if (node != nullptr) node->DestroyImmediate();
        return nullptr;
    }
    node->SetActive(false);
    RegisterPanel(*panel);
    return panel;
}

bool SelectPanel::Bind() {
    if (bound_) return true;
    if (Owner() == nullptr) return false;
    engine::Node& root = GetNode();
    auto textAt = [&root](const char* path) -> engine::Text* {
        engine::Node* n = root.Find(path);
        return n != nullptr ? n->GetComponent<engine::Text>() : nullptr;
    };
    titleText = textAt("Window/TitleText");
    promptText = textAt("Window/PromptText");
    engine::Node* bk = root.Find("Bk");
    auto* bkButton = bk != nullptr ? bk->GetComponent<engine::Button>() : nullptr;
    buttonTextList.clear();
    buttons_.clear();
    buttonPositions_.clear();
    for (int i = 0; i < 2; ++i) {
        const std::string path = "Window/Buttons/Button" + std::to_string(i);
        engine::Node* buttonNode = root.Find(path);
        auto* button = buttonNode != nullptr ? buttonNode->GetComponent<engine::Button>() : nullptr;
        engine::Text* label = textAt((path + "/Text").c_str());
        if (button == nullptr || label == nullptr) return false;
        buttons_.push_back(buttonNode);
        buttonPositions_.push_back(buttonNode->AnchoredPosition());
        buttonTextList.push_back(label);
    }
    if (titleText == nullptr || promptText == nullptr || bkButton == nullptr) return false;
    // The click sound is played by the handlers themselves (they run for Enter and Esc as well).
    for (int i = 0; i < 2; ++i) {
        buttons_[i]->GetComponent<engine::Button>()->onClick.AddListener([this, i] { OnSelectButtonClick(i); });
    }
    bkButton->onClick.AddListener([this] { OnBkButtonClick(); });
    root.SetCloseHandler([this] { OnBkButtonClick(); });
    root.SetDefaultAction([this] { OnSelectButtonClick(buttonCount_ - 1); });
    bound_ = true;
    return true;
}

bool SelectPanel::IsShowing() const { return Owner() != nullptr && GetNode().ActiveSelf(); }

void SelectPanel::Show(const std::string& prompt, std::optional<std::string> title, bool bkClose,
                       DelDoClick handler) {
    GetNode().SetActive(true);
    GetNode().SetAsLastSibling();
    isClickBkClose = bkClose;
    titleText->SetText(title ? *title : std::string(kDefaultTitle));
    promptText->SetText(prompt);
    doClick = std::move(handler);
}

void SelectPanel::ShowPanel(const std::string& prompt, const std::string& leftText, const std::string& rightText,
                            DelDoClick handler, bool bkClose, std::optional<std::string> title) {
    if (!Bind()) return;
    Show(prompt, std::move(title), bkClose, std::move(handler));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->SetAnchoredPosition(buttonPositions_[i]);
        buttons_[i]->SetActive(true);
    }
    buttonTextList[0]->SetText(leftText);
    buttonTextList[1]->SetText(rightText);
    buttonCount_ = 2;
}

void SelectPanel::ShowPanel(const std::string& prompt, const std::string& buttonText, DelDoClick handler,
                            bool bkClose, std::optional<std::string> title) {
    if (!Bind()) return;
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
    GetNode().SetActive(false);
    // The handler may show the panel again with a new question and handler.
    const DelDoClick handler = doClick;
    if (handler) handler(index);
}

void SelectPanel::OnBkButtonClick() {
    if (!IsShowing()) return;
    SoundController::PlayButtonSound();
    if (isClickBkClose) GetNode().SetActive(false);
}
