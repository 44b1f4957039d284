#pragma once
// The first-run guide: 32 steps (enGuide) that lead a new player through summoning, a first battle,
// the tasks, the shop, equipping a hero and the strategy tips.
//
// GuidePanel is an overlay drawn over every screen. Its step loop (CheckGuide) runs as a routine hosted
// by the game manager, one pass per frame. An illustration step types a short text out over the screen
// and ends on a tap once its continue marker shows; a click step covers everything with the spotlight
// mask except one button of a real screen, a finger points at it, and the step ends when the player
// presses that button (the press also does what the button does). While the player is on the way to the
// next step's screen the panel is hidden. The progress is stored after every step
// (GameCore::UpdateCurrentGuide); a guide that was left in the middle is ended at the next start.
//
// Layout "ui/GuidePanel": the full-screen panel (it swallows taps), "Mask/Hole/Bk" (the spotlight),
// "Figure" (shown during illustrations), "Steps" (one step object per step, "Steps/Step1" ...),
// "Templates/Illustrate" and "Templates/Click" (the step objects' parts), "DragGuideButton" and
// "GuideButton" (the invisible button the steps borrow; last, so it is hit first).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Enums.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Screen.h"

namespace engine {
class Button;
class Node;
class SpotlightMask;
class Text;
}  // namespace engine

class GuidePanel;

// A damped approach of `current` to `target` (critically damped spring) over about smoothTime seconds;
// `velocity` carries the speed from one call to the next.
float GuideSmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

// The spotlight: a dark cover with a square hole over the step's button.
class GuideMask : public engine::Component {
public:
    static constexpr float kMinSide = 300.0f;
    static constexpr float kSideFactor = 1.5f;
    static constexpr float kStartFactor = 3.0f;
    static constexpr float kSmoothTime = 0.1f;
    static constexpr float kSettleDistance = 0.01f;
    static constexpr engine::Vec2 kFingerOffset{-20.0f, 100.0f};  // finger upright; mirrored otherwise

    engine::Node* rectTransform = nullptr;  // the hole
    engine::Node* bkTransfrom = nullptr;    // the dark cover, a child of the hole
    engine::SpotlightMask* spotlight = nullptr;

    // The hole's side for a button of that size.
    static float HoleSide(engine::Vec2 buttonSize, bool isMaskImageFixSize);
    // Places the hole on the button (or near the finger when one is given) and starts its shrinking.
    void ShowMask(engine::Node& buttonGo, engine::Node* fingerTransfrom, bool isMaskImageFixSize);
    void HideMask();

    float TargetSide() const { return targetSide_; }
    float CurrentSide() const { return side_; }
    bool Settled() const { return settled_; }

    void Update(const engine::FrameTime& time) override;
    const char* TypeName() const override { return "GuideMask"; }

private:
    void ApplySide();
    float targetSide_ = kMinSide;
    float side_ = kMinSide;
    float velocity_ = 0.0f;
    bool settled_ = true;
};

// The drag proxy: follows the pointer while dragged, hands every drag event on, and jumps back when the
// drag ends.
class DragGuideButton : public engine::Component {
public:
    using Handler = std::function<void(engine::PointerEvent&)>;
    Handler delOnBeginDrag, delOnDrag, delOnEndDrag;
    engine::Vec3 initPosition{};

    // Remembers the handlers and the proxy's current local position.
    void SetData(Handler begin, Handler drag, Handler end);

    std::uint32_t HandledPointerEvents() const override;
    bool IsRaycastTarget() const override { return true; }
    void OnBeginDrag(engine::PointerEvent& e) override;
    void OnDrag(engine::PointerEvent& e) override;
    void OnEndDrag(engine::PointerEvent& e) override;
    const char* TypeName() const override { return "DragGuideButton"; }
};

// One step of the guide.
class PreGuideBaseItem : public engine::Component {
public:
    GuidePanel* panel = nullptr;
    bool isChangeTop = false;
    enGuide tempCurrentGuide = enGuide::NULL_;

    virtual enGuideType GuideType() const = 0;
    // Remembers the step and prepares the borrowed button.
    virtual void InitData(enGuide step);
    virtual void SetClickGuideButton() {}
    // Ends the step (a tap on the borrowed button).
    virtual void OnButtonClick();
    void OnButtonClick(engine::PointerEvent& /*eventData*/) { OnButtonClick(); }

    const char* TypeName() const override { return "PreGuideBaseItem"; }
};

// A text typed out over the screen; a tap goes on once it is complete.
class PreIllustrateGuideItem : public PreGuideBaseItem {
public:
    static constexpr float kCharacterSeconds = 0.03f;
    static constexpr engine::Vec2 kCoverSize{2400.0f, 1500.0f};

    engine::Text* illustrateText = nullptr;
    engine::Node* illustrateNextTextGo = nullptr;  // the continue marker
    std::string fullText;                           // what the step types out

    enGuideType GuideType() const override { return enGuideType::Illustrate; }
    void InitData(enGuide step) override;
    void SetClickGuideButton() override;
    void OnButtonClick() override;
    bool Typing() const { return typing_.IsRunning(); }

    const char* TypeName() const override { return "PreIllustrateGuideItem"; }

private:
    engine::Routine TypeText();
    engine::RoutineHandle typing_;
};

// A button of a real screen under the spotlight, with a finger pointing at it.
class PreClickGuideItem : public PreGuideBaseItem {
public:
    static constexpr float kFingerTravel = 40.0f;

    engine::Node* clickButtonGo = nullptr;  // the target
    bool isMaskImageFixSize = false;
    bool isMaskButtonPosition = true;
    engine::Node* fingerTransfrom = nullptr;
    engine::Vec3 fingerPosition1{}, fingerPosition2{}, currentTargetPosition{};
    float fingerMoveSpeed = 80.0f;

    // Remembers the finger's end points (at creation).
    void SetFinger(engine::Node* finger);
    // Sets clickButtonGo and keeps a safe reference to it.
    void SetTarget(engine::Node* target);
    // The target while it still exists, else nullptr.
    engine::Node* Target() const { return targetRef_.Get(); }

    enGuideType GuideType() const override { return enGuideType::Click; }
    void InitData(enGuide step) override;
    void SetClickGuideButton() override;
    void Update(const engine::FrameTime& time) override;

    const char* TypeName() const override { return "PreClickGuideItem"; }

private:
    void HoldOnTarget();
    engine::NodeRef targetRef_;
};

// A drag from one object toward a point, with a finger showing the way.
class PreDragGuideItem : public PreGuideBaseItem {
public:
    static constexpr float kFingerSpeed = 200.0f;
    static constexpr float kArriveDistance = 1.0f;
    static constexpr float kRestSeconds = 0.2f;
    static constexpr float kBelowTarget = 100.0f;

    engine::Node* fingerTransfrom = nullptr;
    engine::Node* dragGo = nullptr;
    engine::Vec3 targetPosition{};
    engine::Vec3 fingerPosition1{};

    void SetFinger(engine::Node* finger);
    // The finger's goal: the point (in this object's local space) less 100 units.
    void SetTargetPosition(engine::Vec3 point);
    // Hides the step object and the drag proxy.
    void DoDragGuideOver();

    enGuideType GuideType() const override { return enGuideType::Drag; }
    void InitData(enGuide step) override;

    const char* TypeName() const override { return "PreDragGuideItem"; }

private:
    engine::Routine MoveFinger();
    engine::RoutineHandle finger_;
};

class GuidePanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "GuidePanel";
    static constexpr const char* kLayout = "ui/GuidePanel";
    static constexpr const char* kDoneText = "新手指导完成！";
    static constexpr int kStepCount = 32;

    // The welcome text's title by channel.
    static std::string GameTitle(enChannelId channel);
    // The illustration texts (the welcome text has "{}" for the title).
    static std::string IllustrationText(enGuide step);
    // The node path, from the screens' parent, of a click step's fixed target ("" for found targets).
    static std::string TargetPath(enGuide step);
    static enGuideType StepType(enGuide step);

    engine::Text* startGuideStringText = nullptr;
    engine::Node* guideButton = nullptr;
    DragGuideButton* dragGuideButton = nullptr;
    GuideMask* guideMask = nullptr;
    engine::Node* IllustrateAnimationGo = nullptr;
    std::vector<PreGuideBaseItem*> guideItemList;  // entry i belongs to step i + 1

    // Starts the step loop as a routine of the game manager (once per run).
    void StartGuide();
    engine::Routine CheckGuide();
    // Stops the step loop for this run and hides the panel; the saved progress stays as it is.
    void StopGuide();
    void OnGuidePanelButtonClick();

    PreGuideBaseItem* Item(enGuide step) const;
    bool Running() const { return loop_.IsRunning(); }
    // Shows or hides the whole overlay.
    void SetPanelShown(bool shown);
    // The borrowed button, cleared of whatever the last step put on it.
    engine::Button* ResetGuideButton();
    // The node of a screen (by path from the screens' parent), or nullptr.
    engine::Node* FindScreenNode(const std::string& path) const;
    // Whether the node is on screen: active, and its screen is the top of the stack.
    bool OnScreen(const engine::Node* node) const;

    ~GuidePanel() override { loop_.Stop(); }

    const char* ScreenName() const override { return kScreenName; }
    bool StaysOnTop() const override { return true; }
    bool OnBack() override { return true; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;

private:
    // Finds the target of a step whose target is found when it starts.
    engine::Node* FindTarget(enGuide step) const;
    engine::RoutineHandle loop_;
    engine::Node* stepsRoot_ = nullptr;
    engine::Node* illustrateTemplate_ = nullptr;
    engine::Node* clickTemplate_ = nullptr;
    bool started_ = false;
};
