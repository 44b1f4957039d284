#pragma once
// Puts the game's process-wide state back as a fresh launch has it: the server link, the platform
// bridge, the rules' services and clock, the player state, the server configuration, the log hooks,
// and the random source seeded with `seed`. For fixtures that run the whole game in one process.
#include <cstdint>

#include "data/CommonFunctions.h"
#include "data/GameDatas.h"
#include "engine/Log.h"
#include "net/WebController.h"
#include "platform/Log.h"
#include "platform/Native.h"
#include "platform/native/DesktopNative.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"
#include "shell/DialogController.h"

namespace fktest {

inline void ResetGameStatics(std::uint64_t seed) {
    WebController::Reset();
    platform::NativeActivity::Instance().Configure({});
    platform::NativeActivity::Instance().Reset();
    GameCore::SetServices(nullptr);
    GameCore::SetMonotonicMillisecondsSource(nullptr);
    PlayerDatas::ResetPlayerDatas();
    PlayerDatas::playerSetData.reset();
    PlayerDatas::onUploadPlayerData = nullptr;
    PlayerDatas::SetStore(nullptr);
    PlayerDatas::localClock = nullptr;
    CommonFunctions::SetRandomSeed(seed);
    GameDatas::serverConfigData = ServerConfigData();
    DialogController::openUrl = nullptr;
    platform::SetStartUpTimeSource(nullptr);
    platform::Log::SetObserver(nullptr);
    engine::SetLogSink(nullptr);
}

}  // namespace fktest
