#include "shell/ShellComponents.h"

#include "engine/Layout.h"
#include "engine/Node.h"
#include "screens/inventory/PreGameItem.h"
#include "shell/PrivacyPolicyPanel.h"
#include "shell/PromptPanel.h"
#include "shell/SelectPanel.h"
#include "shell/WaitPanel.h"

namespace {

template <typename T>
void RegisterPlain(const char* typeName) {
    if (engine::ComponentRegistry::IsRegistered(typeName)) return;
    engine::ComponentRegistry::Register(typeName, [](engine::Node& node, const engine::LayoutProps&) -> engine::Component* {
        return node.AddComponent<T>();
    });
}

}  // namespace

void RegisterShellComponents() {
    engine::RegisterBuiltinComponents();
    RegisterPlain<PromptPanel>("PromptPanel");
    RegisterPlain<SelectPanel>("SelectPanel");
    RegisterPlain<WaitPanel>("WaitPanel");
    RegisterPlain<PrivacyPolicyPanel>("PrivacyPolicyPanel");
    RegisterPlain<PreGameItem>("PreGameItem");
}
