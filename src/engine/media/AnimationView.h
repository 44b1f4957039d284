#pragma once
// Animated figures: a component that plays named animations of a figure (AnimationData.h) and draws it
// procedurally through the Renderer, and FrameAnimation, which shows the pictures of a folder in turn.
//
// AnimationView keeps the semantics units rely on:
//  - Play(name, loop) starts `name` from its beginning; CurrentAnimation() is the name asked for
//    (also when the data stands in another clip for it, see AnimationSkeleton::ResolveClip);
//  - OnComplete() is raised at the end of every pass of a looping animation and once at the end of a
//    non-looping one, which then holds its last pose; listeners stay registered and all run each time
//    (listeners added during a raise run from the next one on);
//  - time follows the engine's scaled frame time (time scale 0 freezes it) times the view's own scale;
//  - a negative x scale of the node (or SetFlipX) mirrors the figure; the figure faces +x unmirrored;
//  - a listener may start another animation or destroy the view's node (the engine releases destroyed
//    nodes at the end of the frame); without any figure data an animation still lasts one second.
// The figure's origin (its feet) is the node's pivot; one figure unit is one layout unit.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Texture.h"
#include "engine/media/AnimationData.h"

namespace engine {

enum class WeaponKind { None, Sword, Bow, Staff, Axe };
enum class Headgear { None, Helmet, Hood, Horns };

// How the default figure (or any figure with colour roles) is tinted for one unit.
struct FigureAppearance {
    Color primary = Color::FromRGBA(0x3A8AD2FF);    // armour / robe
    Color secondary = Color::FromRGBA(0x2E3B50FF);  // trousers, back limbs
    Color accent = Color::FromRGBA(0xF5C85CFF);     // trims, plume, belt
    Color skin = Color::FromRGBA(0xF1D3B8FF);
    Color hair = Color::FromRGBA(0x4A3426FF);
    Color metal = Color::FromRGBA(0xC9D6E3FF);      // helmet, blades
    Color glow = Color::FromRGBA(0x9EE6FFFF);       // casting light
    Color outline = Color::FromRGBA(0x0E1726FF);
    WeaponKind weapon = WeaponKind::Sword;
    Headgear headgear = Headgear::Helmet;  // horns suit monsters, hoods casters
    float size = 1.0f;  // bosses: larger
};

const char* WeaponName(WeaponKind kind);      // "sword", "bow", "staff", "axe", "" for none
const char* HeadgearName(Headgear headgear);  // "helmet", "hood", "horns", "" for none

class AnimationView : public Component {
public:
    AnimationView();
    AnimationView(const AnimationView& other);

    // True when animation data exists at the path ("Aminations/HeroAnimations/125" -> a ".json" file).
    static bool DataExists(std::string_view path);
    // Parsed data by path (cached); null when missing or malformed (malformed data is logged).
    static std::shared_ptr<const AnimationSkeleton> LoadSkeleton(std::string_view path);
    static void ClearDataCache();
    // The built-in figures, tinted by the appearance: a humanoid warrior and a skill effect burst.
    static std::shared_ptr<const AnimationSkeleton> DefaultFigure();
    static std::shared_ptr<const AnimationSkeleton> DefaultEffect();

    // Uses the data at the path; keeps the current figure and returns false when there is none.
    bool SetData(std::string_view path);
    void SetSkeleton(std::shared_ptr<const AnimationSkeleton> skeleton);
    const std::shared_ptr<const AnimationSkeleton>& Skeleton() const { return skeleton_; }
    const std::string& DataPath() const { return dataPath_; }
    void UseDefaultFigure() { SetSkeleton(DefaultFigure()); }
    void UseDefaultEffect(Color colour);

    void SetAppearance(const FigureAppearance& appearance);
    const FigureAppearance& Appearance() const { return appearance_; }

    // ---- playback ----
    void Play(const std::string& name, bool loop);
    const std::string& CurrentAnimation() const { return current_; }
    // Name of the clip actually shown (after a stand-in was chosen); empty without data.
    const std::string& ShownClip() const;
    bool HasAnimation(std::string_view name) const;
    bool Loop() const { return loop_; }
    // A non-looping animation reached its end (and holds its last pose).
    bool IsComplete() const { return complete_; }
    float TrackTime() const { return time_; }
    float Duration() const;
    // Own speed factor on top of the engine's time scale (negative values count as 0).
    void SetTimeScale(float scale) { timeScale_ = scale > 0.0f ? scale : 0.0f; }
    float TimeScale() const { return timeScale_; }
    // Seconds of blending from the previous pose when an animation starts (drawing only).
    void SetMixDuration(float seconds) { mixDuration_ = seconds > 0.0f ? seconds : 0.0f; }
    // Mirrors the figure on top of the node's own scale.
    void SetFlipX(bool flip) { flipX_ = flip; }
    bool FlipX() const { return flipX_; }
    // Colour multiplied into every part (hit flashes, fades).
    Color tint = Color::White();

    // Raised with CurrentAnimation() at every completion.
    Event<const std::string&>& OnComplete() { return onComplete_; }

    // Moves the animation on by `seconds` of its own time (Update does this with the scaled frame time).
    void Advance(float seconds);

    // The pose shown now (bone offsets and part opacities), blend included.
    void CurrentPose(AnimationPose& pose) const;
    // Where a bone is in the node's local space now (e.g. a weapon tip), {0,0} for an unknown bone.
    Vec2 BonePosition(std::string_view bone) const;
    // Height of the figure in the node's local units (with the appearance size).
    float FigureHeight() const;

    void Update(const FrameTime& time) override;
    void Draw(Renderer& renderer, const DrawContext& ctx) override;
    std::unique_ptr<Component> Clone() const override;
    const char* TypeName() const override { return "AnimationView"; }

private:
    Color PartColour(const AnimationPart& part) const;
    bool VariantActive(const std::string& variant) const;
    void DrawPart(Renderer& r, const Affine2D& xf, const AnimationPart& part, Color c, float grow) const;

    std::shared_ptr<const AnimationSkeleton> skeleton_;
    std::string dataPath_;
    FigureAppearance appearance_;
    bool appearanceSet_ = false;
    std::vector<std::string> variants_;
    const AnimationClip* clip_ = nullptr;
    std::string current_;
    bool loop_ = false;
    bool complete_ = false;
    float time_ = 0.0f;
    float timeScale_ = 1.0f;
    bool flipX_ = false;
    std::uint64_t generation_ = 0;
    AnimationPose mixFrom_;
    float mixTime_ = 0.0f;
    float mixDuration_ = 0.12f;
    bool mixing_ = false;
    Event<const std::string&> onComplete_;
    // Drawing scratch (no allocation per frame once warm).
    mutable AnimationPose pose_;
    mutable std::vector<Affine2D> matrices_;
    mutable std::vector<Vec2> points_;
};

// Shows every picture of a resource folder in name order (numbers in names compare by value:
// "f2" before "f10"), one per step at `framesPerSecond` (6 by default), on the node's Image when it
// has one (at the picture's native size), otherwise drawn centred on the node's pivot.
// Runs on the engine's scaled time.
class FrameAnimation : public Component {
public:
    float framesPerSecond = 6.0f;
    bool loop = true;
    bool nativeSize = true;

    // Loads the folder's pictures; false when it has none (then nothing is shown).
    bool SetFolder(std::string_view path);
    void SetFrames(std::vector<TexturePtr> frames);
    const std::vector<TexturePtr>& Frames() const { return frames_; }
    const std::string& Folder() const { return folder_; }

    // Starts from the first frame (shown at once). The completion callback runs once when a
    // non-looping run has shown its last frame for one step.
    void Play(std::function<void()> onFinished = nullptr);
    void Stop();
    bool IsPlaying() const { return playing_; }
    int FrameIndex() const { return index_; }

    void Update(const FrameTime& time) override;
    void Draw(Renderer& renderer, const DrawContext& ctx) override;
    void OnAttach() override;
    std::unique_ptr<Component> Clone() const override;
    const char* TypeName() const override { return "FrameAnimation"; }

private:
    void Show();

    std::string folder_;
    std::vector<TexturePtr> frames_;
    std::function<void()> onFinished_;
    bool playing_ = false;
    bool autoPlay_ = true;
    int index_ = 0;
    float clock_ = 0.0f;
};

// Registers "AnimationView", "FrameAnimation" and "TriggerShape" with the layout component registry.
// Safe to call many times.
void RegisterMediaComponents();

}  // namespace engine
