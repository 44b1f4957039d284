#pragma once
// Connects the start-up sequence of the game manager to the parts of the game that serve it
// (data tables, player state, rules, server link, panels, platform bridge). The wiring itself lives
// in the shell (shell/StartUp.h) so that tests start the game the same way.

#include "shell/GameManager.h"

// Points the game's static parts at the process's services (store, assets, device id, clock,
// server link, native layer) before the game manager is created.
void ConnectGameParts(const GameServices& services);

StartUpHooks MakeStartUpHooks(const GameServices& services);
