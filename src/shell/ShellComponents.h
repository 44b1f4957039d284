#pragma once
// Registers the layout-file component types of the shell that are not screens ("PreGameItem", the
// item cell of every screen). Screens register themselves (FK_REGISTER_SCREEN). Safe to call many
// times; PreGameItem::Create calls it before it reads its layout.
void RegisterShellComponents();
