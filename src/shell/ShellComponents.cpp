/*
 * Registers the built-in layout components and then the shell's item cell, with a check by name so
 * that a repeated call does not register the cell twice.
 */
#include "shell/ShellComponents.h"

#include "engine/Layout.h"
#include "engine/Node.h"
#include "shell/PreGameItem.h"

void RegisterShellComponents() {
    engine::RegisterBuiltinComponents();
    if (engine::ComponentRegistry::IsRegistered("PreGameItem")) return;
    engine::ComponentRegistry::Register("PreGameItem", [](engine::Node& node, const engine::LayoutProps&) -> engine::Component* {
        return node.AddComponent<PreGameItem>();
    });
}
