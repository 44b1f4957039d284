#pragma once
// Finding the long-lived panels. Screens (engine::Screen) are found on the game's screen stack by their
// class name; the few other long-lived components (the sound controller) in the game manager's registry
// under their kPanelName.
#include <type_traits>

#include "engine/Screen.h"
#include "shell/GameManager.h"

template <typename T>
T* FindPanel() {
    if constexpr (std::is_base_of_v<engine::Screen, T>) {
        engine::ScreenStack* stack = engine::ScreenStack::Current();
        return stack != nullptr ? stack->Find<T>() : nullptr;
    } else {
        return GameManager::insta != nullptr ? GameManager::insta->GetPanel<T>(T::kPanelName) : nullptr;
    }
}

// Registers a component that is not a screen under its kPanelName when a game manager exists.
template <typename T>
void RegisterPanel(T& panel) {
    if (GameManager::insta != nullptr) GameManager::insta->RegisterPanel(T::kPanelName, panel.Owner(), &panel);
}
