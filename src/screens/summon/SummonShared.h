#pragma once
// Small pieces the summon screens share: the quality colours, the hero behind a drawn item, the
// resource paths and the fragment explanation.
#include <string>

#include "data/Enums.h"
#include "engine/Math.h"

class ItemData;
class HeroData;
namespace engine {
class AnimationView;
}

namespace summon {

inline const std::string kItemImages = "ItemImages/";
inline const std::string kHeroAnimations = "Aminations/HeroAnimations/";
inline const std::string kLocationImages = "TempleItemImages/Location";
inline const std::string kQualityImages = "HeroDetailImages/Quality_";
inline const std::string kHelpFrameImages = "ArrayPanelHeroImages/kuang_";
inline const std::string kTenPortraitImages = "CallHeroPanel/ic_";
inline const std::string kTenPositionImages = "ArrayPanelHeroImages/position_";

// The quality colour of the tables (white when the table has none).
engine::Color QualityColour(enItemQuality quality);
// The hero a drawn item shows: the hero itself, or the hero of a fragment item; nullptr otherwise.
const HeroData* HeroOfItem(const ItemData& item);
// Loads the hero's animation into the view, or the built-in figure in colours of its own.
void ShowHeroFigure(engine::AnimationView& view, int heroId);
// "重复战神，已自动分解为碎片x10。" in the select panel, one button, a background tap closing it.
void ShowFragmentExplanation();

}  // namespace summon
