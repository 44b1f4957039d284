/*
 * Leads a new player through the game step by step. OnBind builds one object per step; the
 * CheckGuide loop then reads PlayerDatas::currentGuide every frame and shows the matching object
 * as soon as its target can be tapped. The step objects share one borrowed button and one mask of
 * the panel: the button lies over the real one and passes the tap on. Ending a step calls
 * GameCore::UpdateCurrentGuide, and the loop goes on with whatever step is current afterwards.
 */
#include "screens/tutorial/GuidePanel.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/GameManager.h"
#include "shell/InterfaceManager.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(GuidePanel)

namespace {

void PlayClickSound() {
    if (SoundController* sound = SoundController::Current()) sound->PlaySound(enSoundType::Cj001);
}

// The first child that is shown, or nullptr.
engine::Node* FirstActiveChild(const engine::Node* parent) {
    // A null parent is accepted so that the result of a failed path lookup can be passed straight
    // in.
    if (parent == nullptr) return nullptr;
    for (const auto& child : parent->Children()) {
        if (child->ActiveSelf() && !child->IsDestroyed()) return child.get();
    }
    return nullptr;
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> Utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte tells the length: 0xE5 starts a three-byte character. A stray continuation
        // byte counts as one, so the loop always moves forward.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (lead >= 0xF0) {
            len = 4;
        } else if (lead >= 0xE0) {
            len = 3;
        } else if (lead >= 0xC0) {
            len = 2;
        }
        // A character cut off at the end of the text is taken as far as it goes.
        len = std::min(len, text.size() - i);
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// Turns a node's size on screen into the units of another node: a width of 200 in a space scaled
// by 2 is 100. The absolute value covers mirrored spaces, and a zero scale counts as 1 to avoid
// dividing by zero.
engine::Vec2 WorldSizeIn(const engine::Node& node, const engine::Node& space) {
    const engine::Rect r = node.WorldRect();
    const engine::Vec2 scale = space.WorldScale();
    return {r.w / (scale.x != 0.0f ? std::fabs(scale.x) : 1.0f), r.h / (scale.y != 0.0f ? std::fabs(scale.y) : 1.0f)};
}

bool IsEnd(enGuide step) { return step == enGuide::End; }

}  // namespace

// One step of a damped spring towards the target. The velocity is carried from call to call by the
// caller, which must pass the same variable each time and zero it for a new movement. With no time
// elapsed both value and velocity stay as they are.
float GuideSmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (deltaTime <= 0.0f) return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------
// GuideMask

float GuideMask::HoleSide(engine::Vec2 buttonSize, bool isMaskImageFixSize) {
    // The hole is a square on the button's longer side times kSideFactor, and never smaller than
    // kMinSide. With a fixed size the button's measures are ignored.
    if (isMaskImageFixSize) return kMinSide;
    return std::max(kMinSide, kSideFactor * std::max(buttonSize.x, buttonSize.y));
}

void GuideMask::ShowMask(engine::Node& buttonGo, engine::Node* fingerTransfrom, bool isMaskImageFixSize) {
    engine::Node& self = GetNode();
    self.SetActive(true);
    // Measured in the mask's own units, because the side is later applied as a size inside the
    // mask.
    targetSide_ = HoleSide(WorldSizeIn(buttonGo, self), isMaskImageFixSize);
    engine::Vec2 world = buttonGo.WorldRect().Center();
    if (fingerTransfrom != nullptr) {
        world = fingerTransfrom->WorldPosition().XY();
        const float angle = std::fmod(std::fabs(fingerTransfrom->Rotation()), 360.0f);
        // An unrotated finger uses the offset as it is, any other angle the mirrored one. A full
        // turn of 360 degrees comes out of fmod as 0 and counts as unrotated.
        const engine::Vec2 shift = angle < 0.01f ? kFingerOffset : engine::Vec2{-kFingerOffset.x, -kFingerOffset.y};
        rectTransform->SetWorldPosition(engine::Vec3(world, 0.0f));
        // The offset is added in local units after the world position is set, so it scales with
        // the layout.
        rectTransform->SetLocalPosition(rectTransform->LocalPosition() + engine::Vec3(shift, 0.0f));
    } else {
        rectTransform->SetWorldPosition(engine::Vec3(world, 0.0f));
    }
    // The cover stays where it is on screen while the hole moves.
    const engine::Vec3 hole = rectTransform->LocalPosition();
    // The cover is a child of the hole and would move with it. The opposite offset cancels that: a
    // hole at (120, -40) puts the cover at (-120, 40).
    bkTransfrom->SetLocalPosition(engine::Vec3(-hole.x, -hole.y, 0.0f));
    bkTransfrom->SetSizeDelta(self.Size() + engine::Vec2{4.0f, 4.0f});
    // The animation starts from a multiple of the final side and is applied at once, so the hole
    // of the previous step is not seen for a frame.
    side_ = targetSide_ * kStartFactor;
    velocity_ = 0.0f;
    settled_ = false;
    ApplySide();
}

void GuideMask::HideMask() {
    // Marks the animation as finished, so Update has nothing left to do until the next ShowMask.
    settled_ = true;
    GetNode().SetActive(false);
}

void GuideMask::ApplySide() {
    rectTransform->SetSizeDelta({side_, side_});
    // The spotlight works from the hole's rectangle, so it has to be told after every change of
    // size.
    if (spotlight != nullptr) spotlight->SetHoleAround(*rectTransform);
}

void GuideMask::Update(const engine::FrameTime& time) {
    if (settled_) return;
    // Unscaled time keeps the hole moving while the game clock is slowed or stopped.
    side_ = GuideSmoothDamp(side_, targetSide_, velocity_, kSmoothTime, time.unscaledDeltaTime);
    // The damping only creeps up on its target, so the last bit is snapped; Update then returns
    // early.
    if (std::fabs(side_ - targetSide_) < kSettleDistance) {
        side_ = targetSide_;
        settled_ = true;
    }
    ApplySide();
}

// ---------------------------------------------------------------------------------------------------
// DragGuideButton

void DragGuideButton::SetData(Handler begin, Handler drag, Handler end) {
    delOnBeginDrag = std::move(begin);
    delOnDrag = std::move(drag);
    delOnEndDrag = std::move(end);
    // The place to return to after a drag is recorded here, so the node must already be in
    // position when this is called.
    initPosition = GetNode().LocalPosition();
}

std::uint32_t DragGuideButton::HandledPointerEvents() const {
    // Asks for drag events only.
    return engine::kDrag;
}

void DragGuideButton::OnBeginDrag(engine::PointerEvent& e) {
    // Handlers may be empty, as they are when the dragged object has no event trigger.
    if (delOnBeginDrag) delOnBeginDrag(e);
}

void DragGuideButton::OnDrag(engine::PointerEvent& e) {
    engine::Node& self = GetNode();
    // The pointer's delta is in screen units; move by it in the parent's space.
    const engine::Node* parent = self.Parent();
    engine::Vec2 delta = e.delta;
    if (parent != nullptr) {
        // Converting two points and subtracting them leaves just the movement: in a parent drawn
        // at twice the size, 10 screen units become 5 local ones.
        delta = parent->ScreenToLocal(e.position) - parent->ScreenToLocal(e.position - e.delta);
    }
    self.SetLocalPosition(self.LocalPosition() + engine::Vec3(delta, 0.0f));
    if (delOnDrag) delOnDrag(e);
}

void DragGuideButton::OnEndDrag(engine::PointerEvent& e) {
    // The proxy jumps back whatever the outcome of the drag; judging the drop is left to the
    // handler, which gets the pointer event.
    GetNode().SetLocalPosition(initPosition);
    if (delOnEndDrag) delOnEndDrag(e);
}

// ---------------------------------------------------------------------------------------------------
// Step objects

void PreGuideBaseItem::InitData(enGuide step) {
    // Remembered so that OnButtonClick can tell whether the guide has moved on since this object
    // was shown.
    tempCurrentGuide = step;
    SetClickGuideButton();
}

void PreGuideBaseItem::OnButtonClick() {
    PlayClickSound();
    // The object hides itself before the guide advances, because CheckGuide takes an inactive
    // object as one still to be shown.
    GetNode().SetActive(false);
    if (panel == nullptr) return;
    if (panel->guideMask != nullptr) panel->guideMask->HideMask();
    // The borrowed button goes back to doing nothing.
    panel->ResetGuideButton();
    // The tap was first passed to the real button, which may have changed the current step itself.
    // The guide advances only if it still stands at this step, so no step is skipped; otherwise
    // the panel just hides.
    if (tempCurrentGuide == PlayerDatas::currentGuide) {
        GameCore::UpdateCurrentGuide();
    } else {
        panel->SetPanelShown(false);
    }
}

void PreIllustrateGuideItem::InitData(enGuide step) {
    // The base call comes first because it sets up the borrowed button, which is then raised again
    // above the figure.
    PreGuideBaseItem::InitData(step);
    if (panel != nullptr && panel->IllustrateAnimationGo != nullptr) {
        panel->IllustrateAnimationGo->SetActive(true);
        panel->IllustrateAnimationGo->SetAsLastSibling();
        // The borrowed button stays over everything.
        if (panel->guideButton != nullptr) panel->guideButton->SetAsLastSibling();
    }
    // Stops typing left over from an earlier showing, so that two routines don't write into one
    // text.
    typing_.Stop();
    typing_ = GetNode().StartRoutine(TypeText());
}

void PreIllustrateGuideItem::SetClickGuideButton() {
    if (panel == nullptr) return;
    // The reset button comes back hidden and without listeners, so the tap below does only what
    // this step adds.
    engine::Button* button = panel->ResetGuideButton();
    if (button == nullptr) return;
    engine::Node& node = button->GetNode();
    node.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    node.SetPivot({0.5f, 0.5f});
    // A large centred button, so that a tap need not hit the text itself to go on.
    node.SetSizeDelta(kCoverSize);
    node.SetLocalPosition(engine::Vec3(0.0f, 0.0f, 0.0f));
    node.SetActive(true);
    button->onClick.AddListener([this] { OnButtonClick(); });
}

// Types the text character by character. Tags are toggled rather than parsed, so the text may hold
// colour tags only, in pairs of opening and closing.
engine::Routine PreIllustrateGuideItem::TypeText() {
    if (illustrateText == nullptr) co_return;
    if (illustrateNextTextGo != nullptr) illustrateNextTextGo->SetActive(false);
    illustrateText->GetNode().SetActive(false);
    co_await engine::NextFrame();
    illustrateText->GetNode().SetActive(true);
    const std::vector<std::string> characters = Utf8Characters(fullText);
    illustrateText->SetText("");
    std::string shown;
    bool colourOpen = false;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == "<") {
            // A markup tag is shown whole and opens or closes a colour.
            std::string tag;
            // A tag without ">" takes the rest of the text with it, and the outer loop then ends.
            while (i < characters.size()) {
                tag += characters[i];
                if (characters[i] == ">") break;
                ++i;
            }
            shown += tag;
            colourOpen = !colourOpen;
        } else {
            shown += characters[i];
        }
        // While a colour is open a closing tag is added to the shown copy only, so each partial
        // text is valid markup: after "<color=#FFD24A>A" the widget gets
        // "<color=#FFD24A>A</color>".
        illustrateText->SetText(colourOpen ? shown + "</color>" : shown);
        co_await engine::WaitSecondsUnscaled(kCharacterSeconds);
    }
    // Showing this hint is also what lets OnButtonClick accept a tap.
    if (illustrateNextTextGo != nullptr) illustrateNextTextGo->SetActive(true);
}

void PreIllustrateGuideItem::OnButtonClick() {
    // Taps while the text is still typing are ignored.
    if (illustrateNextTextGo == nullptr || !illustrateNextTextGo->ActiveSelf() || typing_.IsRunning()) return;
    if (panel != nullptr && panel->IllustrateAnimationGo != nullptr) panel->IllustrateAnimationGo->SetActive(false);
    PreGuideBaseItem::OnButtonClick();
}

void PreClickGuideItem::SetFinger(engine::Node* finger) {
    fingerTransfrom = finger;
    if (finger == nullptr) return;
    // The finger's place in the template is one end of its movement; the other is worked out from
    // its rotation, so a turned finger still moves along its own axis.
    fingerPosition1 = finger->LocalPosition();
    // 40 units along the finger's own up direction.
    const float radians = finger->Rotation() * 3.14159265358979f / 180.0f;
    // At 0 degrees this is (0, 1), at 90 degrees (-1, 0). A finger turned by 180 degrees therefore
    // moves 40 units down.
    const engine::Vec3 up(-std::sin(radians), std::cos(radians), 0.0f);
    fingerPosition2 = fingerPosition1 + up * kFingerTravel;
    currentTargetPosition = fingerPosition2;
}

void PreClickGuideItem::SetTarget(engine::Node* target) {
    clickButtonGo = target;
    // The plain pointer is not cleared when the node is destroyed, so a NodeRef is kept beside it
    // to notice that.
    targetRef_ = engine::NodeRef(target);
}

void PreClickGuideItem::InitData(enGuide step) {
    PreGuideBaseItem::InitData(step);
    // Moves the step object onto the target before the mask is placed, because the mask may take
    // its position from the finger, a child of this object.
    HoldOnTarget();
    if (panel != nullptr && panel->guideMask != nullptr && clickButtonGo != nullptr) {
        // Passing no finger centres the hole on the button itself.
        panel->guideMask->ShowMask(*clickButtonGo, isMaskButtonPosition ? nullptr : fingerTransfrom,
                                   isMaskImageFixSize);
    }
    if (fingerTransfrom != nullptr) {
        fingerTransfrom->SetLocalPosition(fingerPosition1);
        currentTargetPosition = fingerPosition2;
    }
}

void PreClickGuideItem::SetClickGuideButton() {
    if (panel == nullptr || clickButtonGo == nullptr) return;
    engine::Button* button = panel->ResetGuideButton();
    if (button == nullptr) return;
    // The target may have no Button of its own; the tap then only ends the step.
    engine::Button* target = clickButtonGo->GetComponent<engine::Button>();
    // The lambda holds its own reference, since the target may be gone by the time of the tap. The
    // button pointer is used only after that check.
    engine::NodeRef targetRef(clickButtonGo);
    // One tap does what the target does and ends the step.
    button->onClick.AddListener([targetRef, target] {
        if (targetRef && target != nullptr) target->Click();
    });
    // Added after the target's click, because OnButtonClick removes both listeners and compares
    // the step the target may have changed.
    button->onClick.AddListener([this] { OnButtonClick(); });
    button->GetNode().SetActive(true);
}

// Lays the borrowed button over the target. Update repeats this every frame, so both follow a
// target that scrolls or slides in.
void PreClickGuideItem::HoldOnTarget() {
    if (panel == nullptr || panel->guideButton == nullptr || Target() == nullptr) return;
    engine::Node& button = *panel->guideButton;
    engine::Node& self = GetNode();
    // The size is set in the units of the button's parent, hence the conversion into that space.
    const engine::Vec2 size = WorldSizeIn(*clickButtonGo, *button.Parent());
    const engine::Vec2 centre = clickButtonGo->WorldRect().Center();
    button.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    button.SetPivot({0.5f, 0.5f});
    // The tap area is twice the target in each direction: a target of 100 by 40 gets 200 by 80.
    button.SetSizeDelta(size * 2.0f);
    button.SetWorldPosition(engine::Vec3(centre, 0.0f));
    // The step object (and its finger) sits on the target too.
    self.SetWorldPosition(engine::Vec3(centre, 0.0f));
}

void PreClickGuideItem::Update(const engine::FrameTime& time) {
    if (Target() != nullptr) HoldOnTarget();
    if (fingerTransfrom == nullptr) return;
    const engine::Vec2 now = fingerTransfrom->LocalPosition().XY();
    const engine::Vec2 goal = currentTargetPosition.XY();
    // Moves at a fixed speed in unscaled time, so the finger also moves while the game clock
    // stands still.
    const engine::Vec2 next = engine::MoveTowards(now, goal, fingerMoveSpeed * time.unscaledDeltaTime);
    fingerTransfrom->SetLocalPosition(engine::Vec3(next, fingerPosition1.z));
    // An exact comparison works because the last move lands on the goal itself instead of passing
    // it.
    if (next.x == goal.x && next.y == goal.y) {
        // The goal was copied from one of the two end points, so comparing it with the second
        // tells which one comes next.
        currentTargetPosition = (currentTargetPosition.XY().x == fingerPosition2.x &&
                                 currentTargetPosition.XY().y == fingerPosition2.y)
                                    ? fingerPosition1
                                    : fingerPosition2;
    }
}

void PreDragGuideItem::SetFinger(engine::Node* finger) {
    fingerTransfrom = finger;
    if (finger != nullptr) fingerPosition1 = finger->LocalPosition();
}

void PreDragGuideItem::SetTargetPosition(engine::Vec3 point) {
    // The finger is to stop kBelowTarget units under the given point, not on it.
    targetPosition = engine::Vec3(point.x, point.y - kBelowTarget, point.z);
}

// Only takes the hints away; the current guide step is not changed here.
void PreDragGuideItem::DoDragGuideOver() {
    finger_.Stop();
    GetNode().SetActive(false);
    if (panel != nullptr && panel->dragGuideButton != nullptr) panel->dragGuideButton->GetNode().SetActive(false);
}

void PreDragGuideItem::InitData(enGuide step) {
    PreGuideBaseItem::InitData(step);
    if (panel != nullptr && panel->dragGuideButton != nullptr && dragGo != nullptr) {
        engine::Node& proxy = panel->dragGuideButton->GetNode();
        proxy.SetAnchors(dragGo->AnchorMin(), dragGo->AnchorMax());
        proxy.SetPivot(dragGo->Pivot());
        // The proxy takes the dragged object's size, converted into the units of its own parent.
        proxy.SetSizeDelta(WorldSizeIn(*dragGo, *proxy.Parent()));
        // Centre anchors and pivot make the world position below the middle of the proxy, which
        // matches the rectangle centre it is set from.
        proxy.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        proxy.SetPivot({0.5f, 0.5f});
        proxy.SetWorldPosition(engine::Vec3(dragGo->WorldRect().Center(), 0.0f));
        proxy.SetActive(true);
        proxy.SetAsLastSibling();
        DragGuideButton::Handler begin, drag, end;
        // Drag events are passed on to the real object's trigger. The lambdas hold a plain
        // pointer, so that object has to live as long as the proxy may be dragged. Without a
        // trigger the proxy moves but nothing is told.
        if (auto* trigger = dragGo->GetComponent<engine::EventTrigger>()) {
            begin = [trigger](engine::PointerEvent& e) { trigger->onBeginDrag.Invoke(e); };
            drag = [trigger](engine::PointerEvent& e) { trigger->onDrag.Invoke(e); };
            end = [trigger](engine::PointerEvent& e) { trigger->onEndDrag.Invoke(e); };
        }
        // Called once the proxy is in place, because SetData records the position it returns to.
        panel->dragGuideButton->SetData(begin, drag, end);
    }
    finger_.Stop();
    finger_ = GetNode().StartRoutine(MoveFinger());
}

// Repeats the gesture without end; stopping finger_ is what ends it, as DoDragGuideOver and a new
// InitData do.
engine::Routine PreDragGuideItem::MoveFinger() {
    if (fingerTransfrom == nullptr) co_return;
    for (;;) {
        fingerTransfrom->SetLocalPosition(fingerPosition1);
        engine::Vec2 at = fingerPosition1.XY();
        const engine::Vec2 goal = targetPosition.XY();
        // Close enough counts as arrived, so the last stretch of up to kArriveDistance is not
        // travelled.
        while (engine::Vec2::Distance(at, goal) > kArriveDistance) {
            co_await engine::NextFrame();
            at = engine::MoveTowards(at, goal, kFingerSpeed * engine::Time::unscaledDeltaTime());
            // Only x and y move; the depth stays that of the starting point.
            fingerTransfrom->SetLocalPosition(engine::Vec3(at, fingerPosition1.z));
        }
        co_await engine::WaitSecondsUnscaled(kRestSeconds);
        fingerTransfrom->SetLocalPosition(fingerPosition1);
        co_await engine::NextFrame();
    }
}

// ---------------------------------------------------------------------------------------------------
// GuidePanel

std::string GuidePanel::GameTitle(enChannelId channel) {
    return channel == enChannelId::AppStore ? "云岭守望" : "霜原白骑士";
}

// Having a text here is what makes a step an illustrated one, because StepType tests for an empty
// result. The "{}" of the first text is filled in by OnBind with the game's title.
std::string GuidePanel::IllustrationText(enGuide step) {
    switch (step) {
        case enGuide::StartGuideString:
            return "指挥官，欢迎来到<color=#FFD24A>《{}》</color>！\n寒潮将至，先召唤一位战神来守护防御塔吧。";
        case enGuide::GameLevelString:
            return "有了战神，就去<color=#FFD24A>远古战场</color>打第一场仗！\n通关关卡能拿到金币、道具和指挥官经验。";
        case enGuide::TaskString:
            return "打完仗别忘了<color=#FFD24A>英灵之路</color>里的任务，\n完成的任务可以领取丰厚奖励。";
        case enGuide::StoreString:
            return "金币可以在<color=#FFD24A>商店</color>里换成好装备，\n我们去装备商店看看。";
        case enGuide::EquipmentString:
            return "买到的装备要穿在战神身上才有用，\n去<color=#FFD24A>战神</color>界面给他换上武器吧。";
        case enGuide::PlayerHeroString:
            return "穿上武器，战神的战力提高了！\n以后还可以在这里升级、升星和强化装备。";
        case enGuide::StrategyString:
            return "最后，看看<color=#FFD24A>攻略</color>里的小窍门，\n祝指挥官一路凯歌！";
        default:
            return "";
    }
}

// Paths start at the node that holds the screens, so the first part names a screen. Steps whose
// target is an entry of a list have no path here and are handled in FindTarget.
std::string GuidePanel::TargetPath(enGuide step) {
    switch (step) {
        case enGuide::ClickCallHeroButton: return "StartGamePanel/Nav/CallHeroButton";
        case enGuide::ClickCallOneButton: return "CallHeroPanel/One/CallButton";
        case enGuide::ClickCloseCallResultButton: return "CallOneHeroSucessPanle/Window/BackButton";
        case enGuide::ClickCloseCallPanelButton: return "CallHeroPanel/BackButton";
        case enGuide::ClickAncientBattleButton: return "StartGamePanel/AncientBattlefieldButton";
        case enGuide::ClickStartLevelButton: return "LevelDetailPanel/Window/BeginBattleButton";
        case enGuide::ClickYjszButton: return "ArrayingHeroPanel/BottomBar/OneClickDeploymentButton";
        case enGuide::ClickStartBattleButton: return "ArrayingHeroPanel/BottomBar/BattleBeginButton";
        case enGuide::ClickCloseLevelPanelButton: return "AncientBattlePanel/TopBar/BackButton";
        case enGuide::ClickTaskButton: return "StartGamePanel/Nav/RoadOfGuidanceButton";
        case enGuide::ClickStoreButton: return "StartGamePanel/Nav/StoreButton";
        case enGuide::ClickEquipmentButton: return "StorePanel/Tabs/EquipmentButton";
        case enGuide::ClickBuyEquipmentButton: return "StorePanel/Detail/BuyButton";
        case enGuide::ClickCloseStoreButton: return "StorePanel/TopBar/BackButton";
        case enGuide::ClickPlayerHeroButton: return "StartGamePanel/Nav/WalhallaButton";
        case enGuide::ClickClosePlayerHeroDetailPanelButton: return "PlayerHeroDetailPanel/TopBar/BackButton";
        case enGuide::ClickClosePlayerHeroPanelButton: return "PlayerHeroPanel/TopBar/BackButton";
        case enGuide::ClickStrategyButton: return "StartGamePanel/TopBar/Buttons/StrategyButton";
        default: return "";
    }
}

enGuideType GuidePanel::StepType(enGuide step) {
    return IllustrationText(step).empty() ? enGuideType::Click : enGuideType::Illustrate;
}

void GuidePanel::OnBind(engine::Binder& b) {
    b.OnClick("", [this] { OnGuidePanelButtonClick(); }, engine::kSilentClick);
    guideButton = b.Child("GuideButton");
    IllustrateAnimationGo = b.Child("Figure");
    stepsRoot_ = b.Child("Steps");
    illustrateTemplate_ = b.Child("Templates/Illustrate");
    clickTemplate_ = b.Child("Templates/Click");
    engine::Node* maskNode = b.Child("Mask");
    engine::Node* hole = b.Child("Mask/Hole");
    engine::Node* cover = b.Child("Mask/Hole/Bk");
    auto* spotlight = b.Get<engine::SpotlightMask>("Mask/Hole/Bk");
    engine::Node* drag = b.Child("DragGuideButton");
    if (illustrateTemplate_ != nullptr) {
        // The parts are checked once on the templates, because the step objects cloned from them
        // below are used without further tests.
        if (illustrateTemplate_->Find("Text") == nullptr || illustrateTemplate_->Find("NextText") == nullptr) {
            b.Report("Templates/Illustrate lacks Text or NextText");
        }
    }
    if (clickTemplate_ != nullptr && clickTemplate_->Find("Finger") == nullptr) b.Report("Templates/Click lacks Finger");
    // With anything missing no step objects are built; past this line the bound nodes count as
    // present.
    if (!b.Ok()) return;

    // The layout may leave out the Button component, but ResetGuideButton and the steps rely on
    // it.
    if (guideButton->GetComponent<engine::Button>() == nullptr) guideButton->AddComponent<engine::Button>();
    guideButton->SetActive(false);
    guideMask = maskNode->AddComponent<GuideMask>();
    guideMask->rectTransform = hole;
    guideMask->bkTransfrom = cover;
    guideMask->spotlight = spotlight;
    maskNode->SetActive(false);
    dragGuideButton = drag->AddComponent<DragGuideButton>();
    drag->SetActive(false);
    if (IllustrateAnimationGo != nullptr) IllustrateAnimationGo->SetActive(false);

    // The channel used when there is no interface manager; it selects the title that is not the
    // App Store's.
    enChannelId channel = enChannelId::Steam;
    if (InterfaceManager::interfaceManagerInsta != nullptr) channel = InterfaceManager::interfaceManagerInsta->channelId;

    // One step object per step, entry i for step i + 1.
    guideItemList.clear();
    for (int value = 1; value <= kStepCount; ++value) {
        const auto step = static_cast<enGuide>(value);
        const bool illustrate = StepType(step) == enGuideType::Illustrate;
        // The kind of step decides the template, and with it which child nodes the component can
        // expect.
        engine::Node* node = (illustrate ? illustrateTemplate_ : clickTemplate_)->Instantiate(stepsRoot_);
        node->SetName("Step" + std::to_string(value));
        node->SetActive(false);
        PreGuideBaseItem* item = nullptr;
        if (illustrate) {
            auto* illustrateItem = node->AddComponent<PreIllustrateGuideItem>();
            illustrateItem->illustrateText = node->Find("Text")->GetComponent<engine::Text>();
            illustrateItem->illustrateNextTextGo = node->Find("NextText");
            std::string text = IllustrationText(step);
            if (step == enGuide::StartGuideString) {
                illustrateItem->illustrateText->SetText(text);
                startGuideStringText = illustrateItem->illustrateText;
                // The title goes into the text to be typed; the widget holds the unfilled one only
                // until typing replaces it.
                const auto at = text.find("{}");
                if (at != std::string::npos) text.replace(at, 2, GameTitle(channel));
            }
            illustrateItem->fullText = text;
            item = illustrateItem;
        } else {
            auto* clickItem = node->AddComponent<PreClickGuideItem>();
            clickItem->SetFinger(node->Find("Finger"));
            item = clickItem;
        }
        // The step objects reach the shared button, mask and figure through this pointer, so it
        // must be set before InitData.
        item->panel = this;
        guideItemList.push_back(item);
    }
}

void GuidePanel::OnEnter(const engine::ScreenArgs& /*args*/) {
    // Opening the panel starts the guide; the step loop decides what it shows.
    StartGuide();
}

void GuidePanel::OnGuidePanelButtonClick() { PlayClickSound(); }

PreGuideBaseItem* GuidePanel::Item(enGuide step) const {
    // Steps count from 1 and the list from 0, so step 1 is entry 0. A value outside the list gives
    // nullptr, on which CheckGuide ends.
    const int index = static_cast<int>(step) - 1;
    if (index < 0 || index >= static_cast<int>(guideItemList.size())) return nullptr;
    return guideItemList[static_cast<std::size_t>(index)];
}

void GuidePanel::SetPanelShown(bool shown) {
    engine::Node& node = GetNode();
    // Acts only on a change, since the loop may call this every frame; the panel is raised above
    // its siblings just when it appears.
    if (shown && !node.ActiveSelf()) {
        node.SetActive(true);
        node.SetAsLastSibling();
    } else if (!shown && node.ActiveSelf()) {
        node.SetActive(false);
    }
}

// Hands the borrowed button over in a neutral state: no listeners, hidden, last among its
// siblings. The step that takes it has to add its own listener and show it again.
engine::Button* GuidePanel::ResetGuideButton() {
    if (guideButton == nullptr) return nullptr;
    auto* button = guideButton->GetComponent<engine::Button>();
    if (button != nullptr) button->onClick.RemoveAllListeners();
    guideButton->SetActive(false);
    guideButton->SetAsLastSibling();
    return button;
}

engine::Node* GuidePanel::FindScreenNode(const std::string& path) const {
    if (path.empty()) return nullptr;
    // The other screens are looked up as siblings of this panel.
    const engine::Node* parent = GetNode().Parent();
    return parent != nullptr ? parent->Find(path) : nullptr;
}

// Being active is not enough: the target's screen must also be the top of the stack, or the guide
// would point at a button covered by another screen. A target outside any screen counts as visible
// once it is active.
bool GuidePanel::OnScreen(const engine::Node* node) const {
    if (node == nullptr || node->IsDestroyed() || !node->ActiveInHierarchy()) return false;
    const auto* screen = node->GetComponentInParent<engine::Screen>();
    if (screen == nullptr || Stack() == nullptr) return true;
    return screen->IsShowing() && Stack()->Top() == screen;
}

// Targets in lists are found by position, as the first shown entry, so hidden entries are passed
// over. A nullptr means not there yet, and the loop tries again in the next frame.
engine::Node* GuidePanel::FindTarget(enGuide step) const {
    switch (step) {
        case enGuide::ClickGameLevelButton: {
            engine::Node* group = FirstActiveChild(FindScreenNode("AncientBattlePanel/LevelRow/Content"));
            // A group holds its five level cells "Node0" ... "Node4" and their pass marks.
            return group != nullptr ? group->Find("Node0/Badge") : nullptr;
        }
        case enGuide::ClickOneTask: {
            engine::Node* row = FirstActiveChild(FindScreenNode("RoadOfGuidancePanel/List/Content"));
            return row != nullptr ? row->Find("ClaimRewardsButton") : nullptr;
        }
        case enGuide::ClickEquipment:
            return FirstActiveChild(FindScreenNode("StorePanel/Goods/Content"));
        case enGuide::ClickHero:
            return FirstActiveChild(FindScreenNode("PlayerHeroPanel/HeroList/Content"));
        case enGuide::ClickWeaponPosition:
            return FirstActiveChild(FindScreenNode("PlayerHeroDetailPanel/Equipment/Slot0"));
        case enGuide::ClickWeapon:
            return FirstActiveChild(FindScreenNode("PlayerHeroDetailPanel/StoreroomPanel/List/Content"));
        case enGuide::ClickEquipWeapon: {
            engine::Node* detail = FirstActiveChild(FindScreenNode("PlayerHeroDetailPanel/StoreroomPanel/DetailInterface"));
            return detail != nullptr ? detail->Find("WearButton") : nullptr;
        }
        default:
            return FindScreenNode(TargetPath(step));
    }
}

void GuidePanel::StartGuide() {
    // The flag keeps a second opening of the panel from starting a second loop.
    if (started_) return;
    started_ = true;
    // The loop hides this panel while it waits for a target, so it runs on the game manager's node
    // where there is one and does not hang on the panel being active.
    engine::Node* host = GameManager::insta != nullptr ? &GameManager::insta->GetNode() : &GetNode();
    loop_ = host->StartRoutine(CheckGuide());
}

void GuidePanel::StopGuide() {
    // The loop is stopped first, or it would show the step again in the next frame. The started
    // flag stays set, so a later StartGuide returns at once.
    loop_.Stop();
    for (PreGuideBaseItem* item : guideItemList) item->GetNode().SetActive(false);
    if (guideMask != nullptr) guideMask->HideMask();
    ResetGuideButton();
    SetPanelShown(false);
}

engine::Routine GuidePanel::CheckGuide() {
    // A guide left in the middle by quitting is not resumed: it ends.
    if (PlayerDatas::currentGuide != enGuide::StartGuideString && !IsEnd(PlayerDatas::currentGuide)) {
        PlayerDatas::currentGuide = enGuide::End;
        // A failed save is only logged; the guide has already ended in memory and play goes on.
        try {
            PlayerDatas::SaveGuide();
        } catch (const std::exception& error) {
            engine::LogError(std::string("新手指导进度保存失败: ") + error.what());
        }
    }
    for (;;) {
        // Read anew each frame, because a tap on a step changes it between two passes.
        const enGuide step = PlayerDatas::currentGuide;
        if (IsEnd(step)) {
            SetPanelShown(false);
            co_return;
        }
        PreGuideBaseItem* item = Item(step);
        if (item == nullptr) {
            engine::LogError("新手指导步骤不存在: " + std::to_string(static_cast<int>(step)));
            SetPanelShown(false);
            co_return;
        }
        bool mayShow = true;
        engine::Node& itemNode = item->GetNode();
        // A step not yet shown looks for its target on every pass, so it appears whenever the
        // player reaches the right screen.
        if (!itemNode.ActiveSelf()) {
            if (step == enGuide::ClickCloseCallResultButton) {
                // The result panel's button only once the summon animation is gone.
                const engine::Screen* animation = Stack() != nullptr ? Stack()->Find("PreCallHeroAnimation") : nullptr;
                if (animation != nullptr && animation->GetNode().ActiveInHierarchy()) mayShow = false;
            }
            if (step == enGuide::StoreString) {
                const engine::Screen* hub = Stack() != nullptr ? Stack()->Find("StartGamePanel") : nullptr;
                // This text waits until the hub is the top screen; the other illustrated steps are
                // shown without such a condition.
                mayShow = hub != nullptr && hub->IsShowing() && Stack()->Top() == hub;
            }
            if (auto* click = dynamic_cast<PreClickGuideItem*>(item)) click->SetTarget(FindTarget(step));
        }
        if (auto* click = dynamic_cast<PreClickGuideItem*>(item)) {
            if (itemNode.ActiveSelf() && click->Target() == nullptr) {
                // The button went away under the step (its screen rebuilt it): find it again.
                itemNode.SetActive(false);
                if (guideMask != nullptr) guideMask->HideMask();
                ResetGuideButton();
                click->SetTarget(FindTarget(step));
            }
            // A target that was not found counts as not on screen, so the step goes on waiting.
            mayShow = mayShow && OnScreen(click->Target());
        }
        // The panel and the object are activated before InitData, which starts routines on the
        // object's node. A step already visible matches neither branch and is left alone, so its
        // typing or animation is not restarted.
        if (mayShow && !itemNode.ActiveInHierarchy()) {
            SetPanelShown(true);
            itemNode.SetActive(true);
            item->InitData(step);
            const auto* click = dynamic_cast<PreClickGuideItem*>(item);
            engine::Log("新手指导第 " + std::to_string(static_cast<int>(step)) + " 步" +
                        (click != nullptr && click->Target() != nullptr ? ": " + click->Target()->Path() : ""));
        } else if (!itemNode.ActiveInHierarchy()) {
            // Hidden, so that the player can reach the step's screen.
            SetPanelShown(false);
        }
        co_await engine::NextFrame();
    }
}
