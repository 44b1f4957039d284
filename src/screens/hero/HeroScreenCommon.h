#pragma once
// Pieces shared by the hero list, the gallery and the hero detail: quality colours, the star tiers,
// the highlighted skill descriptions, the figures, the attribute texts and the "something to improve"
// question behind every hero hint dot.
#include <array>
#include <memory>
#include <string>

#include "data/Enums.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class AnimationView;
class Image;
class Node;
class Text;
}  // namespace engine

class HeroData;
class PlayerHeroData;

namespace herosc {

// GameDatas::qualityColors of that quality (white when the table has none).
engine::Color QualityColor(enItemQuality quality);
engine::Color QualityColor(int quality);

// The sprite of star image k (0..4) for a hero with `stars` stars: tiers of five, each its own sprite.
std::string StarSprite(int stars, int k);
// Fills five star images by the tier rule (images that are null are skipped).
void FillStars(const std::array<engine::Image*, 5>& images, int stars);

// A skill description with every number carrying "%" or "s" drawn in bold gold.
std::string HighlightSkillText(const std::string& describe);

// The hero's figure: its animation data when the game ships some, else the built-in figure in colours
// derived from the hero id; plays "idle".
void ShowHeroFigure(engine::AnimationView& view, int heroItemId, enBattleUnitType type);

// Per-cent text of a rate (0.125 -> "12.5%"): x100 in single precision, two decimals half-to-even.
std::string PercentText(float rate);
// Shortest decimal text of a float ("1.5", "2").
std::string FloatText(float value);

// The gallery's battle value of a hero kind: sqrt(attack * maxBlood), truncated.
int HeroKindBattleValue(const HeroData& hero);
// The gallery card's figure: sqrt of the integer product, rounded half-to-even.
std::string HeroKindBattleValueText(const HeroData& hero);

// A level, star or war-skill slot within reach, or a piece of equipment to put on or improve.
bool HasSomethingToImprove(const PlayerHeroData& hero);

// Cards of a long list that lie outside its visible rect are made see-through (alpha 0), which the
// renderer skips with their subtree; the ones inside are shown. Layout is not touched.
void CullOutside(const engine::Node& viewport, engine::Node& content);
// The same every frame while the list's screen is shown (start it on the screen's node).
engine::Routine CullEveryFrame(const engine::Node* viewport, engine::Node* content);

// Destroys every child of `node` at once except the ones whose name starts with "Template".
void ClearCells(engine::Node& node);

// The sort bar of the hero list and the gallery: three keys, each shown plain, descending or ascending.
using SortButtons = std::array<std::array<engine::Node*, 3>, 3>;
// Shows `shownState` on the button of `shownKey` and the plain state on the others.
void ShowSortState(const SortButtons& buttons, int shownKey, int shownState);
// A shown copy of `tmpl` as the last child of `parent`.
engine::Node* MakeCell(const engine::Node& tmpl, engine::Node& parent);

}  // namespace herosc
