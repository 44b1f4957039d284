#pragma once
// The eight things the main hub marks with a red dot, each a plain question about the player state,
// and the rule for the support-code button. Kept apart from the hub screen so the hero list and the
// benchmarks ask the same questions.
namespace hub {

// A single or a ten-fold summon can be made now.
bool IsCallHeroReady();
// A task's reward is ready to claim.
bool IsAnyTaskReached();
// One owned hero has something to do: a level, a star or a war-skill slot within reach, or a piece of
// equipment to put on, level, star, open an entry position on or change.
bool ShowRedPointOnStartGamePanel();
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
