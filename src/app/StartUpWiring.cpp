/*
 * Forwards both start-up calls to the shell, handing the services on unchanged.
 */
#include "StartUpWiring.h"

#include "shell/StartUp.h"

void ConnectGameParts(const GameServices& services) { ConnectStartUpParts(services); }

StartUpHooks MakeStartUpHooks(const GameServices& services) { return MakeGameStartUpHooks(services); }
