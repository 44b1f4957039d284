#pragma once
// The eight things the main hub marks with a red dot, each a plain question about the player state,
// and the rule for the support-code button. Kept apart from the hub screen so the hero list and the
// benchmarks ask the same questions.
#include <cstddef>
#include <memory>

class PlayerHeroData;

namespace hub {

// A single or a ten-fold summon can be made now.
bool IsCallHeroReady();
// A task's reward is ready to claim.
bool IsAnyTaskReached();
// One owned hero has something to do: a level, a star or a war-skill slot within reach, or a piece of
// equipment to put on, level, star, open an entry position on or change.
bool ShowRedPointOnStartGamePanel();
// The hero dot spread over frames: with many heroes and nothing to do, one full pass asks every check
// of every hero (hundreds of microseconds), too much for every frame. Full() answers at once (the hub
// calls it when it is shown); Step() re-asks the hero that lit the dot last time and then goes on
// through at most kHeroesPerStep more heroes, so a change shows within a pass of
// ceil(heroes / kHeroesPerStep) frames.
class HeroRedDotScan {
public:
    static constexpr std::size_t kHeroesPerStep = 16;
    bool Full();
    bool Step();
    bool Shown() const { return shown_; }
    static bool HasSomethingToDo(const PlayerHeroData& hero);

private:
    std::weak_ptr<PlayerHeroData> witness_;
    std::size_t cursor_ = 0;
    bool foundInPass_ = false;
    bool shown_ = false;
};

// More than 9 talent points are held.
bool HasTalentPointsToSpend();
// A dungeon has an attempt left.
bool IsAnyDungeonEnabled();
// A shop has a renewed offer not yet seen.
bool IsAnyShopPrompting();
// The support-code button: the server configuration shows it for this channel and version, the gift
// was not claimed, and the build is not an international one.
bool IsShowWeChatButton();

}  // namespace hub
