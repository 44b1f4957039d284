/*
 * Turns a JSON description of a jointed figure into a skeleton and works out its pose at a given
 * time. Parse reads bones first, then parts, then animations, because each later section refers to
 * earlier ones by name and stores the index it finds. For drawing, a clip is looked up,
 * EvaluatePose samples its tracks into offsets from the rest pose, MixToward can blend two such
 * poses, and BoneMatrices turns the result into one matrix per bone. Indices in tracks, poses and
 * matrices all follow the order of bones_ and parts_, so that order must not change after parsing.
 */
#include "engine/media/AnimationData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/Layout.h"

namespace engine {
namespace {

using nlohmann::json;

// Anything but an array that starts with two numbers gives def; further elements are ignored.
// Callers pass a null json for a missing key, which lands here as well.
Vec2 ReadVec(const json& j, Vec2 def = {}) {
    if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number()) {
        return {j[0].get<float>(), j[1].get<float>()};
    }
    return def;
}

float ReadFloat(const json& obj, const char* key, float def) {
    auto it = obj.find(key);
    return (it != obj.end() && it->is_number()) ? it->get<float>() : def;
}

std::string ReadString(const json& obj, const char* key) {
    auto it = obj.find(key);
    return (it != obj.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// Unknown words count as linear, so a misspelt ease doesn't reject the file.
AnimationEase ReadEase(const std::string& s) {
    if (s == "smooth") return AnimationEase::Smooth;
    if (s == "step") return AnimationEase::Step;
    return AnimationEase::Linear;
}

// The exception never leaves Parse, whose catch block turns it into the error text and a null
// result.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

}  // namespace

// Needs keys sorted by time, which Parse sees to. Outside the keyed range the first or last value
// holds, and a track without keys gives 0.
float AnimationTrack::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Last key at or before `time`.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimationKey& k) { return t < k.time; });
    // upper_bound found the first key later than time, and the early returns rule out both ends of
    // the list, so it and the key before it exist. With keys at 0, 1 and 2, time 1 picks k0 at 1
    // and k1 at 2.
    const AnimationKey& k1 = *it;
    const AnimationKey& k0 = *(it - 1);
    const float span = k1.time - k0.time;
    if (span <= 0.0f) return k1.value;
    float u = (time - k0.time) / span;
    // The ease of the earlier key shapes the stretch up to the next one, so the last key's ease
    // has no effect. Smooth turns u = 0.25 into 0.0625 * 2.5 = 0.15625: going from 0 to 10 gives
    // 1.5625 where linear gives 2.5.
    switch (k0.ease) {
        case AnimationEase::Step:
            return k0.value;
        case AnimationEase::Smooth:
            u = u * u * (3.0f - 2.0f * u);
            break;
        case AnimationEase::Linear:
            break;
    }
    return k0.value + (k1.value - k0.value) * u;
}

// Blends in place: t = 0 keeps this pose and t = 1 takes the other. If the poses differ in length,
// entries beyond the shorter one keep their values. Rotations are mixed as plain numbers.
void AnimationPose::MixToward(const AnimationPose& other, float t) {
    t = Clamp01(t);
    const size_t nb = std::min(bones.size(), other.bones.size());
    for (size_t i = 0; i < nb; ++i) {
        auto& a = bones[i];
        const auto& b = other.bones[i];
        a.position = Vec2::Lerp(a.position, b.position, t);
        a.rotation = Lerp(a.rotation, b.rotation, t);
        a.scale = Vec2::Lerp(a.scale, b.scale, t);
    }
    const size_t np = std::min(partAlpha.size(), other.partAlpha.size());
    for (size_t i = 0; i < np; ++i) partAlpha[i] = Lerp(partAlpha[i], other.partAlpha[i], t);
}

std::shared_ptr<const AnimationSkeleton> AnimationSkeleton::Parse(std::string_view text, std::string* error) {
    auto sk = std::make_shared<AnimationSkeleton>();
    try {
        const json root = json::parse(text);
        if (!root.is_object()) Fail("the root is not an object");
        sk->name_ = ReadString(root, "name");
        // At least 1, so a zero or negative height in the file can't reach code that uses it as a
        // size.
        sk->height_ = std::max(1.0f, ReadFloat(root, "height", 150.0f));

        if (auto it = root.find("colors"); it != root.end() && it->is_object()) {
            for (auto& [role, value] : it->items()) {
                Color c;
                // A colour that doesn't parse is skipped, whereas errors in bones, parts and
                // tracks reject the whole file.
                if (value.is_string() && ParseHexColor(value.get<std::string>(), c)) sk->colours_[role] = c;
            }
        }
        if (auto it = root.find("variants"); it != root.end() && it->is_array()) {
            for (auto& v : *it) {
                if (v.is_string()) sk->variants_.push_back(v.get<std::string>());
            }
        }

        const auto bones = root.find("bones");
        if (bones == root.end() || !bones->is_array() || bones->empty()) Fail("no bones");
        for (const auto& jb : *bones) {
            if (!jb.is_object()) Fail("a bone is not an object");
            AnimationBone b;
            b.name = ReadString(jb, "name");
            if (b.name.empty()) Fail("a bone has no name");
            // The bone isn't in bones_ yet, so this search sees only earlier ones.
            if (sk->BoneIndex(b.name) >= 0) Fail("two bones are named " + b.name);
            const std::string parent = ReadString(jb, "parent");
            if (!parent.empty()) {
                // Only bones already read can be found, so a parent's index is always lower than
                // its child's. That rules out cycles and self-parenting, and BoneMatrices relies
                // on it to finish in one pass.
                b.parent = sk->BoneIndex(parent);
                if (b.parent < 0) Fail("bone " + b.name + " names an unknown or later parent " + parent);
            }
            b.position = {ReadFloat(jb, "x", 0.0f), ReadFloat(jb, "y", 0.0f)};
            b.rotation = ReadFloat(jb, "rotate", 0.0f);
            b.scale = {ReadFloat(jb, "scaleX", 1.0f), ReadFloat(jb, "scaleY", 1.0f)};
            sk->bones_.push_back(std::move(b));
        }

        if (auto parts = root.find("parts"); parts != root.end() && parts->is_array()) {
            for (const auto& jp : *parts) {
                if (!jp.is_object()) Fail("a part is not an object");
                AnimationPart p;
                p.name = ReadString(jp, "name");
                // A missing bone name reads as an empty string, which no bone can have, so it
                // fails the check below too.
                p.bone = sk->BoneIndex(ReadString(jp, "bone"));
                if (p.bone < 0) Fail("part " + p.name + " names an unknown bone");
                const std::string shape = ReadString(jp, "shape");
                if (shape == "circle") {
                    p.shape = AnimationShape::Circle;
                    p.a = ReadVec(jp.value("at", json()), {});
                    p.radius = ReadFloat(jp, "r", 10.0f);
                } else if (shape == "ellipse") {
                    p.shape = AnimationShape::Ellipse;
                    p.a = ReadVec(jp.value("at", json()), {});
                    p.b = ReadVec(jp.value("radii", json()), {10, 10});
                } else if (shape == "box") {
                    p.shape = AnimationShape::Box;
                    p.a = ReadVec(jp.value("at", json()), {});
                    p.b = ReadVec(jp.value("size", json()), {10, 10});
                    p.radius = ReadFloat(jp, "round", 0.0f);
                } else if (shape == "capsule") {
                    p.shape = AnimationShape::Capsule;
                    p.a = ReadVec(jp.value("from", json()), {});
                    p.b = ReadVec(jp.value("to", json()), {0, -10});
                    // The file gives the full width while the part keeps half of it: the default
                    // 10 becomes a radius of 5.
                    p.radius = ReadFloat(jp, "width", 10.0f) * 0.5f;
                } else if (shape == "polygon") {
                    p.shape = AnimationShape::Polygon;
                    const auto pts = jp.find("points");
                    if (pts == jp.end() || !pts->is_array() || pts->size() < 3) Fail("polygon with fewer than 3 points");
                    // A malformed point becomes a default Vec2 and still counts towards the three.
                    for (const auto& q : *pts) p.points.push_back(ReadVec(q));
                } else {
                    Fail("part " + p.name + " has an unknown shape '" + shape + "'");
                }
                const std::string colour = ReadString(jp, "color");
                Color literal;
                // Only a '#' string that parses becomes a fixed colour. Any other text is kept as
                // a role name, and no text at all means the role "primary".
                if (!colour.empty() && colour[0] == '#' && ParseHexColor(colour, literal)) {
                    p.colour = literal;
                } else {
                    p.colourRole = colour.empty() ? "primary" : colour;
                }
                p.outline = ReadFloat(jp, "outline", 0.0f);
                p.alpha = ReadFloat(jp, "alpha", 1.0f);
                // Stricter than the Read helpers: json's value() throws when the key holds
                // something other than a boolean, which rejects the file.
                p.glow = jp.value("glow", false);
                p.variant = ReadString(jp, "variant");
                sk->parts_.push_back(std::move(p));
            }
        }

        // Part names aren't checked for duplicates, so a track that names a shared one gets the
        // first part that has it.
        auto partIndex = [&](const std::string& name) {
            for (size_t i = 0; i < sk->parts_.size(); ++i) {
                if (sk->parts_[i].name == name) return static_cast<int>(i);
            }
            return -1;
        };
        auto readKeys = [](const json& arr, const std::string& where) {
            std::vector<AnimationKey> keys;
            if (!arr.is_array()) Fail(where + ": keys must be a list");
            for (const auto& k : arr) {
                if (!k.is_array() || k.size() < 2 || !k[0].is_number() || !k[1].is_number()) {
                    Fail(where + ": a key must be [time, value] or [time, value, ease]");
                }
                AnimationKey key;
                key.time = k[0].get<float>();
                key.value = k[1].get<float>();
                if (k.size() >= 3 && k[2].is_string()) key.ease = ReadEase(k[2].get<std::string>());
                keys.push_back(key);
            }
            // The sort must be stable, because two keys at one time make a jump and their listed
            // order decides its direction. With [0,0], [1,5], [1,9], [2,9] the value climbs
            // towards 5 just before time 1 and is 9 from time 1 on.
            std::stable_sort(keys.begin(), keys.end(),
                             [](const AnimationKey& x, const AnimationKey& y) { return x.time < y.time; });
            return keys;
        };

        if (auto anims = root.find("animations"); anims != root.end() && anims->is_object()) {
            for (auto& [name, ja] : anims->items()) {
                if (!ja.is_object()) Fail("animation " + name + " is not an object");
                AnimationClip clip;
                clip.name = name;
                clip.duration = ReadFloat(ja, "duration", 1.0f);
                // The negated test also catches NaN. A missing duration has already become 1 and
                // passes.
                if (!(clip.duration > 0.0f) || !std::isfinite(clip.duration)) Fail("animation " + name + " has no duration");
                if (auto jb = ja.find("bones"); jb != ja.end() && jb->is_object()) {
                    for (auto& [boneName, channels] : jb->items()) {
                        const int bone = sk->BoneIndex(boneName);
                        if (bone < 0) Fail("animation " + name + " moves unknown bone " + boneName);
                        if (!channels.is_object()) Fail("animation " + name + ": bone " + boneName + " is not an object");
                        for (auto& [channel, keys] : channels.items()) {
                            AnimationTrack t;
                            t.target = bone;
                            if (channel == "x") t.channel = AnimationChannel::X;
                            else if (channel == "y") t.channel = AnimationChannel::Y;
                            else if (channel == "rotate") t.channel = AnimationChannel::Rotate;
                            else if (channel == "scaleX") t.channel = AnimationChannel::ScaleX;
                            else if (channel == "scaleY") t.channel = AnimationChannel::ScaleY;
                            else Fail("animation " + name + ": unknown channel " + channel);
                            t.keys = readKeys(keys, name + "/" + boneName + "/" + channel);
                            clip.tracks.push_back(std::move(t));
                        }
                    }
                }
                if (auto jp = ja.find("parts"); jp != ja.end() && jp->is_object()) {
                    for (auto& [partName, channels] : jp->items()) {
                        const int part = partIndex(partName);
                        if (part < 0) Fail("animation " + name + " fades unknown part " + partName);
                        auto alpha = channels.find("alpha");
                        // A part entry without an alpha list adds no track, so the part keeps its
                        // own alpha in this clip.
                        if (alpha == channels.end()) continue;
                        AnimationTrack t;
                        // For the Alpha channel target indexes parts_, for the other channels
                        // bones_; EvaluatePose must check the channel before it uses the index.
                        t.target = part;
                        t.channel = AnimationChannel::Alpha;
                        t.keys = readKeys(*alpha, name + "/" + partName + "/alpha");
                        clip.tracks.push_back(std::move(t));
                    }
                }
                sk->clips_[name] = std::move(clip);
            }
        }
    } catch (const std::exception& e) {
        // Catches json's own parse and type errors as well as those from Fail. The half-built
        // skeleton is dropped, so callers get a complete one or null.
        if (error != nullptr) *error = e.what();
        return nullptr;
    }
    return sk;
}

int AnimationSkeleton::BoneIndex(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (bones_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The pointer leads into clips_, so it is good only as long as the skeleton lives.
const AnimationClip* AnimationSkeleton::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

std::vector<std::string> AnimationSkeleton::ClipNames() const {
    std::vector<std::string> out;
    for (const auto& [name, clip] : clips_) out.push_back(name);
    return out;
}

const AnimationClip* AnimationSkeleton::ResolveClip(std::string_view name) const {
    if (const AnimationClip* c = FindClip(name)) return c;
    std::vector<std::string_view> standIns;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (name.rfind("skills", 0) == 0) {
        standIns = {"skills", "cast", "attack"};
    } else if (name == "cast") {
        standIns = {"skills", "attack"};
    }
    standIns.push_back("idle");
    for (auto s : standIns) {
        if (const AnimationClip* c = FindClip(s)) return c;
    }
    return clips_.empty() ? nullptr : &clips_.begin()->second;
}

// Resets out before sampling, so a pose object can be reused from frame to frame without keeping
// values of channels this clip doesn't move. A null clip leaves the rest pose. Time isn't wrapped
// at the clip's duration here; past its last key a track holds that key's value.
void AnimationSkeleton::EvaluatePose(const AnimationClip* clip, float time, AnimationPose& out) const {
    out.bones.assign(bones_.size(), AnimationPose::BoneOffset{});
    out.partAlpha.resize(parts_.size());
    for (size_t i = 0; i < parts_.size(); ++i) out.partAlpha[i] = parts_[i].alpha;
    if (clip == nullptr) return;
    for (const auto& track : clip->tracks) {
        const float v = track.Evaluate(time);
        if (track.channel == AnimationChannel::Alpha) {
            if (track.target >= 0 && static_cast<size_t>(track.target) < out.partAlpha.size()) {
                // The track's value replaces the part's own alpha instead of multiplying it: a
                // part with alpha 0.5 and a key of 1 ends up at 1.
                out.partAlpha[static_cast<size_t>(track.target)] = v;
            }
            continue;
        }
        if (track.target < 0 || static_cast<size_t>(track.target) >= out.bones.size()) continue;
        auto& b = out.bones[static_cast<size_t>(track.target)];
        switch (track.channel) {
            case AnimationChannel::X: b.position.x = v; break;
            case AnimationChannel::Y: b.position.y = v; break;
            case AnimationChannel::Rotate: b.rotation = v; break;
            case AnimationChannel::ScaleX: b.scale.x = v; break;
            case AnimationChannel::ScaleY: b.scale.y = v; break;
            case AnimationChannel::Alpha: break;
        }
    }
}

// Gives each bone's matrix in the skeleton's space, in the order of bones_. Bones that the pose
// doesn't cover use a default offset.
void AnimationSkeleton::BoneMatrices(const AnimationPose& pose, std::vector<Affine2D>& out) const {
    out.resize(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        const auto& b = bones_[i];
        AnimationPose::BoneOffset off;
        if (i < pose.bones.size()) off = pose.bones[i];
        // Offsets come on top of the rest values: a rest rotation of 10 with an offset of 5 gives
        // 15.
        const Affine2D local = Affine2D::TRS(b.position + off.position, b.rotation + off.rotation,
                                             Vec2::Scale(b.scale, off.scale));
        // The parent's matrix in out is already final, since parents come first. Multiplying it
        // from the left applies the bone's own transform first and then the parent's.
        out[i] = b.parent >= 0 ? out[static_cast<size_t>(b.parent)] * local : local;
    }
}

}  // namespace engine
