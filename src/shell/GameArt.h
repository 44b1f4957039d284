#pragma once
// The game's own placeholder pictures: every picture family the game names by path ("ItemImages/",
// "BattlePanel/...", "CallHeroPanel/...", "MapItemImages/...", "BuffImages/" ...). The engine's provider
// (engine::PlaceholderArt) keeps the drawing primitives and the generic "UI/..." families; the game adds
// its recipes here, with labels taken from its tables (item names and kinds, hero qualities, equipment
// slots), so the engine names no game path.
//
// Adding a family: one art.RegisterPrefix(prefix, generator) in RegisterGameArt (the longest prefix
// wins), drawn with the provider's primitives (FramedIcon, RoundHead, Button, Banner ...) and the kit in
// engine/media/ArtKit.h.
namespace engine {
class PlaceholderArt;
}

// Registers every game family on the provider. Call once after making it (before or after Install).
void RegisterGameArt(engine::PlaceholderArt& art);
