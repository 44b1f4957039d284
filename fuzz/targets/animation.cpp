// The animation-data reader: figure JSON parsed into a skeleton, then every clip evaluated.
//
// Input: the animation JSON text.
// Holds: the reader either gives a skeleton or nothing with a reason; a skeleton it gives is sound:
// every bone's parent comes before it, every part names a bone, every track a bone or part, keys are
// in time order, durations are positive; evaluating any clip at any time gives one offset per bone and
// one opacity per part, and one matrix per bone.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "engine/media/AnimationData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto skeleton = engine::AnimationSkeleton::Parse(fkfuzz::AsText(data, size), &error);
    if (!skeleton) {
        FK_FUZZ_CHECK(!error.empty(), "refused without a reason");
        return 0;
    }
    const auto& bones = skeleton->Bones();
    const auto& parts = skeleton->Parts();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        FK_FUZZ_CHECK(bones[i].parent >= -1 && bones[i].parent < static_cast<int>(i),
                      "bone " + bones[i].name + " has parent " + std::to_string(bones[i].parent));
    }
    for (const auto& part : parts) {
        FK_FUZZ_CHECK((part.bone >= 0 && part.bone < static_cast<int>(bones.size())) || bones.empty(),
                      "part " + part.name + " on bone " + std::to_string(part.bone));
    }
    engine::AnimationPose pose;
    engine::AnimationPose other;
    std::vector<engine::Affine2D> matrices;
    std::vector<std::string> names = skeleton->ClipNames();
    names.push_back("skills_2");
    names.push_back("no-such-clip");
    for (const auto& name : names) {
        const engine::AnimationClip* clip = skeleton->ResolveClip(name);
        if (!clip) {
            FK_FUZZ_CHECK(skeleton->ClipNames().empty(), "no clip resolved for " + name);
            continue;
        }
        FK_FUZZ_CHECK(clip->duration > 0 && std::isfinite(clip->duration), "clip " + clip->name + " duration");
        for (const auto& track : clip->tracks) {
            const int limit = static_cast<int>(track.channel == engine::AnimationChannel::Alpha ? parts.size()
                                                                                                 : bones.size());
            FK_FUZZ_CHECK(track.target >= 0 && track.target < limit, "track target " + std::to_string(track.target));
            for (std::size_t k = 1; k < track.keys.size(); ++k) {
                FK_FUZZ_CHECK(!(track.keys[k].time < track.keys[k - 1].time), "keys out of time order");
            }
        }
        for (const float t : {0.0f, clip->duration * 0.37f, clip->duration, clip->duration * 2.5f, -1.0f}) {
            skeleton->EvaluatePose(clip, t, pose);
            FK_FUZZ_CHECK(pose.bones.size() == bones.size() && pose.partAlpha.size() == parts.size(),
                          "pose size");
            skeleton->EvaluatePose(skeleton->ResolveClip("idle"), t * 0.5f, other);
            pose.MixToward(other, 0.5f);
            skeleton->BoneMatrices(pose, matrices);
            FK_FUZZ_CHECK(matrices.size() == bones.size(), "matrix count");
        }
    }
    return 0;
}
