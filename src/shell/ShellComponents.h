#pragma once
// Registers the layout-file component types of the shell and the screens ("PromptPanel",
// "SelectPanel", "WaitPanel", "PrivacyPolicyPanel", "PreGameItem"). Safe to call many times; every
// Create() of these panels calls it before it reads its layout.
void RegisterShellComponents();
