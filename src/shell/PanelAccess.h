#pragma once
// Finding the long-lived panels through the game manager's registry. Every panel class names its
// registry entry in kPanelName ("selectPanel", "promptPanel", ...).
#include "shell/GameManager.h"

template <typename T>
T* FindPanel() {
    return GameManager::insta != nullptr ? GameManager::insta->GetPanel<T>(T::kPanelName) : nullptr;
}

// Registers a panel (its node and component) under its kPanelName when a game manager exists.
template <typename T>
void RegisterPanel(T& panel) {
    if (GameManager::insta != nullptr) GameManager::insta->RegisterPanel(T::kPanelName, panel.Owner(), &panel);
}
