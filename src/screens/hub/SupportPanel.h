#pragma once
// The support-code panel over the hub: the one-time gift's rewards and a code input. The code is
// checked against the digest kept in the game settings (the code itself is stored nowhere); a right
// code grants the gift once, and the hub's button for this panel disappears for good.
//
// Layout "ui/SupportPanel": "Bk", "Window/Rewards" (grid of item cells, with the hidden cell template
// "Window/Rewards/ItemTemplate"), "Window/InputField" (InputField), "Window/CommitButton",
// "Window/CloseButton".
#include <string>

#include "engine/Screen.h"

namespace engine {
class InputField;
class Node;
}  // namespace engine

class SupportPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "SupportPanel";
    static constexpr const char* kLayout = "ui/SupportPanel";
    static constexpr const char* kEmptyCodeText = "礼包兑换码不能为空！";
    static constexpr const char* kWrongCodeText = "礼包兑换码错误！";
    static constexpr const char* kClaimedText = "领取礼包成功！";
    static constexpr int kMinNameFontSize = 18;

    void ShowPanel();
    void OnCommitButtonClick();
    void OnCloseButtonClick();

    engine::Node* preSmallItemGo = nullptr;
    engine::Node* itemGird = nullptr;
    engine::InputField* inputField = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;
    bool OnBack() override {
        OnCloseButtonClick();
        return true;
    }

private:
    void ClearCells();
    // Closes the panel and takes the reward cells down.
    void Hide();
};
