/*
 * Steps a picture-by-picture animation by hand and checks which frame shows, when a run ends and
 * how a folder becomes a frame list. Frames are set first, Play then shows the first one, and each
 * Update adds time until the next is due. When the node also has an Image, the current picture and
 * its native size are passed on to it.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "support/TempDir.h"

namespace {

using engine::FrameAnimation;
using engine::FrameTime;

engine::TexturePtr Picture(int w, int h) {
    return engine::MakeTexture(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
}

// Sends one frame of the given length. Scaled and unscaled time are equal, so these tests do not
// tell which clock is used.
void Step(FrameAnimation& anim, float dt) {
    FrameTime t;
    t.deltaTime = dt;
    t.unscaledDeltaTime = dt;
    anim.Update(t);
}

TEST(FrameAnimation, ShowsOneFrameEverySixthOfASecondAndLoops) {
    auto node = engine::Node::Create("Effect");
    auto* image = node->AddComponent<engine::Image>();
    auto* anim = node->AddComponent<FrameAnimation>();
    // The sizes differ so that the frame shown can also be recognised by the node's size.
    const std::vector<engine::TexturePtr> frames{Picture(10, 10), Picture(20, 12), Picture(30, 14)};
    anim->SetFrames(frames);
    anim->Play();
    EXPECT_EQ(anim->FrameIndex(), 0);
    EXPECT_EQ(image->GetTexture(), frames[0]);  // the first frame at once
    std::vector<int> shown;
    // 36 steps last 0.6 s. Three pictures of 1/6 s take 0.5 s, so the run passes the loop point by
    // about six steps.
    for (int i = 0; i < 36; ++i) {  // frames of 1/60 s: a picture change about every 10
        Step(*anim, 1.0f / 60.0f);
        shown.push_back(anim->FrameIndex());
    }
    // Samples are taken near the middle of each picture, away from the changes near steps 10, 20
    // and 30, where rounding could shift the result by one step.
    EXPECT_EQ(shown[5], 0);
    EXPECT_EQ(shown[15], 1);
    EXPECT_EQ(shown[25], 2);
    EXPECT_EQ(shown[35], 0);  // looped
    EXPECT_EQ(image->GetTexture(), frames[0]);
    EXPECT_EQ(node->Size().x, 10.0f);  // native size of the frame shown
}

TEST(FrameAnimation, NonLoopingRunFinishesOnceAfterItsLastFrame) {
    auto node = engine::Node::Create("Effect");
    auto* anim = node->AddComponent<FrameAnimation>();
    anim->loop = false;
    anim->SetFrames({Picture(4, 4), Picture(4, 4)});
    int finished = 0;
    anim->Play([&] { ++finished; });
    // Two pictures end after 1/3 s. The remaining steps show that a finished run neither calls
    // back again nor leaves its last frame.
    for (int i = 0; i < 6; ++i) Step(*anim, 0.1f);  // 0.6 s > two steps of 1/6 s
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->FrameIndex(), 1);
    Step(*anim, 0.0f);  // time scale 0 changes nothing
    EXPECT_EQ(finished, 1);
}

TEST(FrameAnimation, FolderPicturesInNameOrder) {
    fktest::TempDir dir;
    // Pictures written as BMP, numbered without padding; a text file in the folder is not a frame.
    for (int i : {10, 2, 1}) {
        // The width equals the number in the file name, so the order can be read back from the
        // widths. Files are written as 10, 2, 1 so that creation order would give the wrong
        // answer.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, i, 3, 32, SDL_PIXELFORMAT_ARGB8888);
        std::filesystem::create_directories(dir.Path() / "Aminations/SkillEffectAnimations/4");
        SDL_SaveBMP(s, (dir.Path() / ("Aminations/SkillEffectAnimations/4/f" + std::to_string(i) + ".bmp")).c_str());
        SDL_FreeSurface(s);
    }
    dir.Write("Aminations/SkillEffectAnimations/4/notes.txt", "not a picture");
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(dir.Str());
    FrameAnimation anim;
    EXPECT_TRUE(anim.SetFolder("Aminations/SkillEffectAnimations/4"));
    ASSERT_EQ(anim.Frames().size(), 3u);
    // The expected order is 1, 2, 10. Plain text order would put f10 before f2, so digits in names
    // must be compared as numbers.
    EXPECT_EQ(anim.Frames()[0]->Width(), 1);
    EXPECT_EQ(anim.Frames()[1]->Width(), 2);
    EXPECT_EQ(anim.Frames()[2]->Width(), 10);
    // A folder that does not exist is reported by the return value.
    EXPECT_FALSE(anim.SetFolder("Aminations/SkillEffectAnimations/5"));
    engine::Resources::SetRoot(oldRoot);
}

}  // namespace
