// What the game rules ask of the parts of the game that sit around them: the server link (the
// player-summary upload), the platform bridge (the store-review request, ad analytics) and the
// shell (the floating prompt line). The rules call these through one narrow interface so they
// never depend on those components; the shell installs its implementation with
// GameCore::SetServices at start-up.
//
// The default implementation does nothing but write a log line, except UploadPlayerData, which
// calls PlayerDatas::onUploadPlayerData when the server link has set it (the same hook the
// player-state read uses), so wiring that hook once serves both.
#pragma once

#include <string_view>

class IGameServices {
public:
    virtual ~IGameServices() = default;

    // Send the player summary (battle value, cleared levels, gold...) to the game server.
    virtual void UploadPlayerData();
    // Ask the platform to show the store's review request (the commander has just reached level 2).
    virtual void RequestStoreReview();
    // A rewarded ad was watched to the end and counted (for the analytics service).
    virtual void ReportRewardedAd();
    // Show a floating prompt line (red when isError).
    virtual void ShowPrompt(std::string_view text, bool isError);
};
