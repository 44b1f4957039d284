#pragma once
// Figure animation data: a small skeleton of bones, coloured shapes attached to the bones, and named
// animations made of key poses that are interpolated. Read from JSON (format in
// docs/animation-format.md) and evaluated without any drawing, so timing can be tested headless.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct AnimationBone {
    std::string name;
    int parent = -1;  // index of an earlier bone, -1 for a root
    Vec2 position;    // in the parent's space (layout units, y up)
    float rotation = 0.0f;  // degrees, counter-clockwise
    Vec2 scale{1.0f, 1.0f};
};

enum class AnimationShape { Circle, Ellipse, Box, Capsule, Polygon };

struct AnimationPart {
    std::string name;
    int bone = 0;
    AnimationShape shape = AnimationShape::Circle;
    Vec2 a;               // circle/ellipse/box: centre; capsule: start
    Vec2 b;               // ellipse: radii; box: size; capsule: end
    float radius = 0.0f;  // circle: radius; box: corner radius; capsule: half width
    std::vector<Vec2> points;  // polygon (convex), in the bone's space
    std::string colourRole;    // looked up in the view's colours; empty when `colour` is literal
    Color colour = Color::White();
    float outline = 0.0f;      // outline width (0: none), drawn in the figure's outline colour
    float alpha = 1.0f;        // opacity when the animation playing has no alpha keys for the part
    bool glow = false;         // soft-edged light instead of a solid shape
    std::string variant;       // drawn only when this variant is active (weapon kinds: "sword", ...)
};

enum class AnimationChannel : std::uint8_t { X, Y, Rotate, ScaleX, ScaleY, Alpha };
enum class AnimationEase : std::uint8_t { Linear, Smooth, Step };

struct AnimationKey {
    float time = 0.0f;
    float value = 0.0f;
    AnimationEase ease = AnimationEase::Linear;  // how the value goes from this key to the next
};

struct AnimationTrack {
    int target = 0;  // bone index (X..ScaleY) or part index (Alpha)
    AnimationChannel channel = AnimationChannel::X;
    std::vector<AnimationKey> keys;  // sorted by time
    float Evaluate(float time) const;
};

struct AnimationClip {
    std::string name;
    float duration = 1.0f;  // seconds, > 0
    std::vector<AnimationTrack> tracks;
};

// One evaluated moment: per bone the offsets added to its set-up values, per part its opacity.
struct AnimationPose {
    struct BoneOffset {
        Vec2 position;
        float rotation = 0.0f;
        Vec2 scale{1.0f, 1.0f};
    };
    std::vector<BoneOffset> bones;
    std::vector<float> partAlpha;
    // This pose mixed toward `other` by t (0 gives this pose).
    void MixToward(const AnimationPose& other, float t);
};

class AnimationSkeleton {
public:
    // Parses the JSON text; null with the reason in `error` when it is malformed.
    static std::shared_ptr<const AnimationSkeleton> Parse(std::string_view json, std::string* error = nullptr);

    const std::string& Name() const { return name_; }
    const std::vector<AnimationBone>& Bones() const { return bones_; }
    const std::vector<AnimationPart>& Parts() const { return parts_; }
    const std::map<std::string, Color>& Colours() const { return colours_; }
    const std::vector<std::string>& DefaultVariants() const { return variants_; }
    float Height() const { return height_; }  // figure height in layout units (top of the head)
    int BoneIndex(std::string_view name) const;

    const AnimationClip* FindClip(std::string_view name) const;
    std::vector<std::string> ClipNames() const;
    // The clip to play for a requested name: the clip itself, or a stand-in when the data has none
    // ("skills..." -> "skills", "cast", "attack"; "cast" -> "skills", "attack"; others -> "idle";
    // then the first clip). Null only when the data has no clips at all.
    const AnimationClip* ResolveClip(std::string_view name) const;

    void EvaluatePose(const AnimationClip* clip, float time, AnimationPose& out) const;
    // World (figure-space) matrix of every bone for a pose.
    void BoneMatrices(const AnimationPose& pose, std::vector<Affine2D>& out) const;

private:
    std::string name_;
    std::vector<AnimationBone> bones_;
    std::vector<AnimationPart> parts_;
    std::map<std::string, Color> colours_;
    std::vector<std::string> variants_;
    std::map<std::string, AnimationClip, std::less<>> clips_;
    float height_ = 150.0f;
};

// Animation data by resource path ("Aminations/HeroAnimations/125" -> its ".json"), parsed once and
// cached; null when missing or malformed. The same data AnimationView::SetData plays.
std::shared_ptr<const AnimationSkeleton> LoadAnimationSkeleton(std::string_view path);
// The built-in humanoid figure every view starts with.
std::shared_ptr<const AnimationSkeleton> DefaultFigureSkeleton();

}  // namespace engine
