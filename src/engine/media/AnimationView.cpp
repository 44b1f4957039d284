/*
 * Plays keyed figure animations and folder picture sequences as node components, and draws them
 * through the Renderer. For a figure, parsed skeletons come from a cache shared by all views; Play
 * resolves a clip, Advance moves its clock and raises completions, and Draw evaluates the pose,
 * turns it into bone matrices and paints the parts in order. The clip pointer points into the held
 * skeleton, so the two change together in SetSkeleton. The picture sequence keeps a frame index
 * and a clock that Update steps, and hands the current frame to the node's Image or draws it
 * itself.
 */
#include "engine/media/AnimationView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/widgets/Image.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Completions raised by one Advance at most: a huge time step cannot stall the frame.
constexpr int kMaxCompletionsPerStep = 16;

// Null entries are legitimate here: they record paths that failed to load. The transparent
// comparator lets LoadSkeleton look up a string_view without building a string first.
std::map<std::string, std::shared_ptr<const AnimationSkeleton>, std::less<>>& DataCache() {
    static std::map<std::string, std::shared_ptr<const AnimationSkeleton>, std::less<>> cache;
    return cache;
}

constexpr const char* kDataExt[] = {".json"};

// Builds one closed outline of 18 points, a half circle around each end. With a = (0,0), b =
// (0,10) and r = 2 it runs (2,10), (0,12), (-2,10) around b, then (-2,0), (0,-2), (2,0) around a.
// Both arcs turn the same way, so the outline stays convex.
void CapsulePoints(Vec2 a, Vec2 b, float r, std::vector<Vec2>& out) {
    out.clear();
    Vec2 d = b - a;
    float len = d.Length();
    // Coinciding ends have no direction; picking "up" avoids a division by zero, and the two arcs
    // then form a circle.
    Vec2 dir = len > 1e-5f ? d / len : Vec2{0, 1};
    const float base = std::atan2(dir.y, dir.x);
    constexpr int kHalf = 8;
    for (int i = 0; i <= kHalf; ++i) {  // around b, from one side to the other
        const float ang = base - kPi / 2 + kPi * static_cast<float>(i) / kHalf;
        out.push_back({b.x + std::cos(ang) * r, b.y + std::sin(ang) * r});
    }
    for (int i = 0; i <= kHalf; ++i) {  // around a
        const float ang = base + kPi / 2 + kPi * static_cast<float>(i) / kHalf;
        out.push_back({a.x + std::cos(ang) * r, a.y + std::sin(ang) * r});
    }
}

}  // namespace

// The strings are matched against AnimationPart::variant, so they must equal the spelling used in
// the figure data.
const char* WeaponName(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::Sword: return "sword";
        case WeaponKind::Bow: return "bow";
        case WeaponKind::Staff: return "staff";
        case WeaponKind::Axe: return "axe";
        case WeaponKind::None: return "";
    }
    // Reached for values outside the enumerators, since the switch has no default.
    return "";
}

const char* HeadgearName(Headgear headgear) {
    switch (headgear) {
        case Headgear::Helmet: return "helmet";
        case Headgear::Hood: return "hood";
        case Headgear::Horns: return "horns";
        case Headgear::None: return "";
    }
    return "";
}

// A new view has a skeleton but an empty current_, so Advance leaves its time at 0 until Play is
// called.
AnimationView::AnimationView() { SetSkeleton(DefaultFigure()); }

// Copying clip_ is valid because the copy shares ownership of the skeleton it points into. Blend
// state is left at its defaults, so a copy taken in mid-blend shows the new clip's pose directly.
// A field added to the class has to be added here by hand if copies should keep it.
AnimationView::AnimationView(const AnimationView& other)
    : Component(other),
      tint(other.tint),
      skeleton_(other.skeleton_),
      dataPath_(other.dataPath_),
      appearance_(other.appearance_),
      appearanceSet_(other.appearanceSet_),
      variants_(other.variants_),
      clip_(other.clip_),
      current_(other.current_),
      loop_(other.loop_),
      complete_(other.complete_),
      time_(other.time_),
      timeScale_(other.timeScale_),
      flipX_(other.flipX_),
      mixDuration_(other.mixDuration_) {
    // Listeners belong to the original's owner; a copy starts without any.
}

// Checks that a file resolves, without parsing it: malformed data gives true here, while SetData
// still returns false.
bool AnimationView::DataExists(std::string_view path) {
    return !path.empty() && !Resources::Resolve(path, kDataExt).empty();
}

std::shared_ptr<const AnimationSkeleton> AnimationView::LoadSkeleton(std::string_view path) {
    auto& cache = DataCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::shared_ptr<const AnimationSkeleton> sk;
    const std::string file = Resources::Resolve(path, kDataExt);
    if (!file.empty()) {
        bool found = false;
        const std::string text = Resources::ReadText(std::string(path) + ".json", &found);
        std::string error;
        if (found) sk = AnimationSkeleton::Parse(text, &error);
        // Logged when a file resolves but cannot be read or parsed; a path that resolves to
        // nothing gives null without a log line.
        if (!sk) LogError("animation data could not be read: " + std::string(path) + " (" + error + ")");
    }
    // Failures are cached too, so a bad path is read and logged once; it is tried again only after
    // ClearDataCache.
    cache.emplace(std::string(path), sk);
    return sk;
}

// Views that already use cached data are unaffected, as they hold their own shared pointer.
void AnimationView::ClearDataCache() { DataCache().clear(); }

std::shared_ptr<const AnimationSkeleton> LoadAnimationSkeleton(std::string_view path) {
    return AnimationView::LoadSkeleton(path);
}

std::shared_ptr<const AnimationSkeleton> DefaultFigureSkeleton() { return AnimationView::DefaultFigure(); }

bool AnimationView::SetData(std::string_view path) {
    auto sk = LoadSkeleton(path);
    if (!sk) return false;
    SetSkeleton(std::move(sk));
    // Has to follow SetSkeleton, which clears dataPath_.
    dataPath_ = std::string(path);
    return true;
}

void AnimationView::SetSkeleton(std::shared_ptr<const AnimationSkeleton> skeleton) {
    skeleton_ = std::move(skeleton);
    dataPath_.clear();
    variants_ = skeleton_ ? skeleton_->DefaultVariants() : std::vector<std::string>{};
    // Once an appearance has been set, its weapon and headgear replace the data's default variants
    // for every later skeleton too.
    if (appearanceSet_) SetAppearance(appearance_);
    // mixFrom_ holds offsets indexed by the old skeleton's bones, so a running blend cannot go on
    // with the new one.
    mixing_ = false;
    // The old clip_ may point into a skeleton that has just been released, so it is looked up
    // again by the requested name. Playback goes on at the same time, cut to the new length: 0.9 s
    // in a clip of 0.5 s becomes 0.5 s.
    clip_ = skeleton_ ? skeleton_->ResolveClip(current_) : nullptr;
    if (clip_ && time_ > clip_->duration) time_ = clip_->duration;
}

void AnimationView::UseDefaultEffect(Color colour) {
    SetSkeleton(DefaultEffect());
    // Starts from the present appearance, so size and the remaining colours carry over. The result
    // becomes the view's appearance and stays in force when another skeleton is set.
    FigureAppearance a = appearance_;
    a.primary = colour;
    a.glow = colour;
    a.weapon = WeaponKind::None;
    a.headgear = Headgear::None;
    SetAppearance(a);
}

void AnimationView::SetAppearance(const FigureAppearance& appearance) {
    appearance_ = appearance;
    appearanceSet_ = true;
    // The list is rebuilt, not extended: a bow with no headgear leaves just "bow", and parts
    // marked "sword" or "helmet" are no longer drawn.
    variants_.clear();
    if (appearance.weapon != WeaponKind::None) variants_.push_back(WeaponName(appearance.weapon));
    if (appearance.headgear != Headgear::None) variants_.push_back(HeadgearName(appearance.headgear));
}

bool AnimationView::VariantActive(const std::string& variant) const {
    if (variant.empty()) return true;
    return std::find(variants_.begin(), variants_.end(), variant) != variants_.end();
}

Color AnimationView::PartColour(const AnimationPart& part) const {
    if (part.colourRole.empty()) return part.colour;
    // Until SetAppearance is called, the defaults in appearance_ are passed over and the data's
    // own colours apply.
    if (appearanceSet_) {
        const std::string& r = part.colourRole;
        if (r == "primary") return appearance_.primary;
        if (r == "secondary") return appearance_.secondary;
        if (r == "accent") return appearance_.accent;
        if (r == "skin") return appearance_.skin;
        if (r == "hair") return appearance_.hair;
        if (r == "metal") return appearance_.metal;
        if (r == "glow") return appearance_.glow;
        if (r == "outline") return appearance_.outline;
    }
    // Also reached with an appearance set, for roles other than the eight above.
    if (skeleton_) {
        const auto& colours = skeleton_->Colours();
        if (auto it = colours.find(part.colourRole); it != colours.end()) return it->second;
    }
    return Color::White();
}

void AnimationView::Play(const std::string& name, bool loop) {
    // The pose shown now is where the blend into the new animation starts.
    if (clip_ != nullptr && mixDuration_ > 0.0f && skeleton_) {
        // Must run before clip_ and time_ are overwritten below, as the pose is evaluated from
        // them.
        CurrentPose(mixFrom_);
        mixing_ = true;
    } else {
        mixing_ = false;
    }
    mixTime_ = 0.0f;
    current_ = name;
    loop_ = loop;
    complete_ = false;
    time_ = 0.0f;
    // Lets Advance notice that a listener called Play, even when the same name was started again.
    ++generation_;
    clip_ = skeleton_ ? skeleton_->ResolveClip(name) : nullptr;
}

const std::string& AnimationView::ShownClip() const {
    // The function returns a reference, so the empty result needs storage that outlives the call.
    static const std::string kNone;
    return clip_ ? clip_->name : kNone;
}

bool AnimationView::HasAnimation(std::string_view name) const {
    return skeleton_ && skeleton_->FindClip(name) != nullptr;
}

float AnimationView::Duration() const {
    if (clip_) return clip_->duration;
    return current_.empty() ? 0.0f : 1.0f;
}

void AnimationView::Advance(float seconds) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative steps.
    if (!(seconds > 0.0f) || current_.empty()) return;
    // Runs before the complete_ check so that a blend longer than the clip still finishes: a 0.05
    // s clip with a 0.12 s blend goes on blending while it holds its last pose.
    if (mixing_) {
        mixTime_ += seconds;
        if (mixTime_ >= mixDuration_) mixing_ = false;
    }
    if (complete_) return;
    // Without data an animation still takes a second, so waits on its completion end.
    const float duration = Duration();
    time_ += seconds;
    const std::uint64_t generation = generation_;
    // One raise per finished pass. A looping 0.5 s clip at 0.4 s given a 1.2 s step goes 1.6, 1.1,
    // 0.6, 0.1 and raises three times.
    for (int n = 0; time_ >= duration && n < kMaxCompletionsPerStep; ++n) {
        if (loop_) {
            time_ -= duration;
        } else {
            time_ = duration;
            // Set before the raise, so a listener already sees IsComplete() as true.
            complete_ = true;
        }
        const std::string name = current_;  // a listener may start another animation
        onComplete_.Invoke(name);
        // After a Play by a listener, time_ belongs to the new animation while `duration` is still
        // the old one's, so the rest of the step is dropped.
        if (generation != generation_ || complete_) return;
    }
    // Passes beyond the cap are skipped without a raise. From 0, a step of 10.2 s on a 0.5 s loop
    // leaves 2.2 s after 16 passes, which becomes 0.2 s.
    if (loop_ && time_ >= duration) time_ = std::fmod(time_, duration);
}

void AnimationView::Update(const FrameTime& time) { Advance(time.deltaTime * timeScale_); }

void AnimationView::CurrentPose(AnimationPose& pose) const {
    if (!skeleton_) {
        pose.bones.clear();
        pose.partAlpha.clear();
        return;
    }
    skeleton_->EvaluatePose(clip_, time_, pose);
    // The new clip already runs during the blend, so the target moves. At 0.03 s of a 0.12 s blend
    // the weight is 0.25. The duration check prevents a division by zero when SetMixDuration(0) is
    // called in mid-blend.
    if (mixing_ && mixDuration_ > 0.0f) {
        AnimationPose target = pose;
        pose = mixFrom_;
        pose.MixToward(target, mixTime_ / mixDuration_);
    }
}

Vec2 AnimationView::BonePosition(std::string_view bone) const {
    if (!skeleton_) return {};
    const int index = skeleton_->BoneIndex(bone);
    if (index < 0) return {};
    // Overwrites the scratch pose and matrices that Draw uses too, so neither may be relied on
    // across calls.
    CurrentPose(pose_);
    skeleton_->BoneMatrices(pose_, matrices_);
    // Applies the same mirroring and size as Draw: a bone at (20, 100) with size 1.5 and flipX_
    // gives (-30, 150).
    const float sx = (flipX_ ? -1.0f : 1.0f) * appearance_.size;
    const Vec2 p = matrices_[static_cast<size_t>(index)].Translation();
    return {p.x * sx, p.y * appearance_.size};
}

float AnimationView::FigureHeight() const { return (skeleton_ ? skeleton_->Height() : 0.0f) * appearance_.size; }

// `grow` widens the shape on each side, in the bone's space; Draw passes the outline width for the
// backing shape and 0 for the shape itself.
void AnimationView::DrawPart(Renderer& r, const Affine2D& xf, const AnimationPart& part, Color c, float grow) const {
    switch (part.shape) {
        case AnimationShape::Circle:
            r.FillCircle(xf, part.a, part.radius + grow, c);
            break;
        case AnimationShape::Ellipse:
            r.FillEllipse(xf, part.a, {part.b.x + grow, part.b.y + grow}, c);
            break;
        case AnimationShape::Box: {
            // Both sides grow, hence twice the amount: a 40 x 20 box with grow 2 becomes 44 x 24
            // around the same centre.
            const Vec2 size{part.b.x + 2 * grow, part.b.y + 2 * grow};
            r.FillRoundedRect(xf, {part.a.x - size.x / 2, part.a.y - size.y / 2, size.x, size.y},
                              part.radius + grow, c);
            break;
        }
        case AnimationShape::Capsule:
            CapsulePoints(part.a, part.b, part.radius + grow, points_);
            r.FillPolygon(xf, points_, c);
            break;
        case AnimationShape::Polygon: {
            if (grow <= 0.0f) {
                r.FillPolygon(xf, part.points, c);
                break;
            }
            // Each corner moves `grow` units away from the average of the corners. For a square
            // with corners at ±10 and grow 2, (10,10) goes to about (11.4,11.4).
            Vec2 centre;
            for (auto& p : part.points) centre += p;
            centre = centre / static_cast<float>(part.points.size());
            points_.clear();
            for (auto& p : part.points) points_.push_back(p + (p - centre).Normalized() * grow);
            r.FillPolygon(xf, points_, c);
            break;
        }
    }
}

void AnimationView::Draw(Renderer& renderer, const DrawContext& ctx) {
    if (!skeleton_) return;
    CurrentPose(pose_);
    skeleton_->BoneMatrices(pose_, matrices_);
    const float size = appearance_.size;
    // Mirroring and size are applied to figure coordinates first, then the node's transform, so
    // the flip is about the figure's own origin.
    const Affine2D figure = ctx.toScreen * Affine2D::Scaling({(flipX_ ? -size : size), size});
    Color outline = appearance_.outline;
    if (!appearanceSet_) {
        const auto& colours = skeleton_->Colours();
        if (auto it = colours.find("outline"); it != colours.end()) outline = it->second;
    }
    const auto& parts = skeleton_->Parts();
    // Parts are painted in data order, later ones over earlier ones. The index must stay that of
    // the full list, because partAlpha is indexed by it.
    for (size_t i = 0; i < parts.size(); ++i) {
        const AnimationPart& part = parts[i];
        if (!VariantActive(part.variant)) continue;
        const float alpha = (i < pose_.partAlpha.size() ? pose_.partAlpha[i] : part.alpha) * ctx.alpha * tint.a;
        if (alpha <= 0.003f) continue;
        const Affine2D xf = figure * matrices_[static_cast<size_t>(part.bone)];
        // The tint's alpha is replaced by 1 here because tint.a is already part of `alpha`;
        // otherwise it would count twice.
        Color c = PartColour(part) * Color(tint.r, tint.g, tint.b, 1.0f);
        if (part.glow) {
            // A soft light: rings from wide and faint to small and bright.
            static constexpr float kRings[4][2] = {{1.0f, 0.2f}, {0.75f, 0.25f}, {0.5f, 0.35f}, {0.28f, 0.6f}};
            // The rings overlap, so the middle receives all four. A circle of radius 40 is drawn
            // at 40, 30, 20 and 11.2.
            for (const auto& ring : kRings) {
                AnimationPart p = part;
                p.radius = part.radius * ring[0];
                p.b = part.b * ring[0];
                DrawPart(renderer, xf, p, c.WithAlpha(c.a * alpha * ring[1]), 0.0f);
            }
            continue;
        }
        // Drawn first and larger, so that the shape painted over it leaves just the rim visible.
        if (part.outline > 0.0f) DrawPart(renderer, xf, part, outline.WithAlpha(outline.a * alpha), part.outline);
        DrawPart(renderer, xf, part, c.WithAlpha(c.a * alpha), 0.0f);
    }
}

std::unique_ptr<Component> AnimationView::Clone() const { return std::make_unique<AnimationView>(*this); }

// ---------------------------------------------------------------------------------------------------------

namespace {

// Name order in which runs of digits compare by value ("f2" < "f10").
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i] >= '0' && a[i] <= '9', db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            // Both names are at a digit, so the whole runs are compared as numbers and then
            // skipped together.
            size_t ei = i, ej = j;
            while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
            while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
            std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
            while (na.size() > 1 && na[0] == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb[0] == '0') nb.remove_prefix(1);
            // Without leading zeros, the longer run is the larger number, and equal lengths
            // compare correctly as text. Nothing is converted to an integer, so long runs cannot
            // overflow.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name is used up: the one with less left sorts first, so "f" comes before "f1". "f02" and
    // "f2" both end here and count as equal.
    return a.size() - i < b.size() - j;
}

bool IsPictureFile(const std::string& name) {
    static const char* const kExt[] = {".png", ".svg", ".jpg", ".jpeg", ".bmp"};
    std::string lower = name;
    // The unsigned char parameter matters: std::tolower is undefined for negative char values,
    // which bytes outside ASCII can give.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const char* e : kExt) {
        const std::string ext(e);
        // The strict size test rejects a name that is nothing but an extension, such as ".png".
        if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
    }
    return false;
}

}  // namespace

bool FrameAnimation::SetFolder(std::string_view path) {
    folder_ = std::string(path);
    std::vector<std::string> names;
    for (auto& n : Resources::ListFolder(path)) {
        if (IsPictureFile(n)) names.push_back(n);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<TexturePtr> frames;
    for (auto& n : names) {
        // Pictures that fail to load are left out, so the frame count can be lower than the number
        // of files.
        if (auto tex = Resources::LoadPicture(folder_ + "/" + n)) frames.push_back(std::move(tex));
    }
    // Replaces the earlier frames even when the new list is empty.
    SetFrames(std::move(frames));
    return !frames_.empty();
}

void FrameAnimation::SetFrames(std::vector<TexturePtr> frames) {
    frames_ = std::move(frames);
    // The old index could lie beyond the end of the new list.
    index_ = 0;
    clock_ = 0.0f;
    if (playing_) Show();
}

void FrameAnimation::OnAttach() {
    if (autoPlay_ && !frames_.empty()) Play(onFinished_);
}

void FrameAnimation::Play(std::function<void()> onFinished) {
    onFinished_ = std::move(onFinished);
    playing_ = true;
    // Automatic start happens at most once; from here on Stop holds until Play is called again.
    autoPlay_ = false;
    index_ = 0;
    clock_ = 0.0f;
    Show();
}

// Keeps the frame and the clock, and does not run the completion callback.
void FrameAnimation::Stop() { playing_ = false; }

void FrameAnimation::Show() {
    // Without an Image nothing needs to be pushed: Draw reads index_ itself.
    if (frames_.empty() || Owner() == nullptr) return;
    if (auto* image = Owner()->GetComponent<Image>()) {
        image->SetTexture(frames_[static_cast<size_t>(index_)]);
        if (nativeSize) image->SetNativeSize();
    }
}

void FrameAnimation::Update(const FrameTime& time) {
    // Covers frames that were set after OnAttach had found none.
    if (!playing_ && autoPlay_ && !frames_.empty()) Play(onFinished_);
    if (!playing_ || frames_.empty() || !(framesPerSecond > 0.0f)) return;
    const float step = 1.0f / framesPerSecond;
    clock_ += time.deltaTime;
    // A long step can pass several frames: at 6 per second, 0.4 s advances two and keeps about
    // 0.067 s for the next update.
    while (playing_ && clock_ >= step) {
        clock_ -= step;
        if (index_ + 1 < static_cast<int>(frames_.size())) {
            ++index_;
            Show();
        } else if (loop) {
            index_ = 0;
            Show();
        } else {
            // State is settled before the callback, so a Play inside it is not undone afterwards.
            playing_ = false;
            clock_ = 0.0f;
            if (onFinished_) {
                // Calling a local copy keeps the function alive even if onFinished_ is replaced
                // while it runs; the return below then touches no members.
                auto done = onFinished_;  // the callback may destroy or restart this animation
                done();
            }
            return;
        }
    }
}

void FrameAnimation::Draw(Renderer& renderer, const DrawContext& ctx) {
    // With an Image on the node, Show has already given it the frame, and drawing here would paint
    // the picture twice.
    if (frames_.empty() || Owner() == nullptr || Owner()->GetComponent<Image>() != nullptr) return;
    const Texture& tex = *frames_[static_cast<size_t>(index_)];
    const float w = static_cast<float>(tex.Width()), h = static_cast<float>(tex.Height());
    renderer.DrawTexture(ctx.toScreen, tex, {-w / 2, -h / 2, w, h}, Color(1, 1, 1, ctx.alpha));
}

std::unique_ptr<Component> FrameAnimation::Clone() const {
    auto c = std::make_unique<FrameAnimation>(*this);
    c->onFinished_ = nullptr;
    c->playing_ = false;
    // The clone starts by itself from the first frame, even if the original was stopped, and
    // without the original's callback.
    c->autoPlay_ = true;
    return c;
}

}  // namespace engine
