/*
 * Turns hero records into what the hero screens draw: colours, sprite paths, formatted numbers and
 * figures, with helpers that cull, fill and empty lists of cells. Nothing is kept between calls
 * except one compiled regex. ClearCells and MakeCell share a naming rule: children named
 * "Template..." survive clearing, and copies lose that prefix so that the next clearing removes
 * them.
 */
#include "screens/hero/HeroScreenCommon.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <regex>

#include "data/GameDatas.h"
#include "data/NumberText.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/widgets/Image.h"
#include "player/PlayerRecords.h"

namespace herosc {

engine::Color QualityColor(enItemQuality quality) {
    if (const GameColor* c = GameDatas::qualityColors.find(quality)) {
        return engine::Color::FromBytes(c->r, c->g, c->b, c->a);
    }
    return engine::Color::White();
}

engine::Color QualityColor(int quality) {
    // Values outside 0..5 are turned away before the cast and come out white.
    if (quality < 0 || quality > 5) return engine::Color::White();
    return QualityColor(static_cast<enItemQuality>(quality));
}

std::string StarSprite(int stars, int k) {
    if (stars <= 0) return "HeroDetailImages/star_0";
    // 7 stars give tier 1 and rest 1: images 0 and 1 show star_2, images 2 to 4 show star_1. At 5
    // stars rest is 4, so all five show star_1.
    const int tier = (stars - 1) / 5;
    const int rest = (stars - 1) % 5;
    return "HeroDetailImages/star_" + std::to_string(k <= rest ? tier + 1 : tier);
}

void FillStars(const std::array<engine::Image*, 5>& images, int stars) {
    for (int k = 0; k < 5; ++k) {
        if (images[k] != nullptr) images[k]->SetPicture(StarSprite(stars, k));
    }
}

std::string HighlightSkillText(const std::string& describe) {
    // Static, so the pattern is compiled once. Leading signs belong to the match: "+15%" is
    // highlighted whole, while a bare "15" stays plain.
    static const std::regex pattern(R"((\+|\*|\-)*\d+(%|s))");
    return std::regex_replace(describe, pattern, "<color=#DFBB91ff><b>$0</b></color>");
}

void ShowHeroFigure(engine::AnimationView& view, int heroItemId, enBattleUnitType type) {
    const std::string path = "Aminations/HeroAnimations/" + std::to_string(heroItemId);
    if (!view.SetData(path)) {
        const auto id = static_cast<std::uint32_t>(heroItemId);
        engine::FigureAppearance look;
        // Unsigned multiplication wraps by definition, so an id gives the same colours on every
        // run. The remainders keep red and green in 90..229 and blue in 110..239.
        const std::uint32_t h = (id * 2654435761u) >> 7;
        look.primary = engine::Color::FromBytes(static_cast<int>(90 + h % 140), static_cast<int>(90 + (h >> 8) % 140),
                                                static_cast<int>(110 + (h >> 16) % 130));
        look.accent = engine::Color::FromRGBA(0xF5C85CFF);
        look.weapon = type == enBattleUnitType::Long ? (id % 2 ? engine::WeaponKind::Staff : engine::WeaponKind::Bow)
                                                     : (id % 3 == 0 ? engine::WeaponKind::Axe : engine::WeaponKind::Sword);
        view.UseDefaultFigure();
        view.SetAppearance(look);
    }
    view.Play("idle", true);
}

std::string PercentText(float rate) {
    const float scaled = rate * 100.0f;
    const double rounded = std::nearbyint(static_cast<double>(scaled) * 100.0) / 100.0;
    return numbertext::FormatFloat(static_cast<float>(rounded)) + "%";
}

std::string FloatText(float value) { return numbertext::FormatFloat(value); }

int HeroKindBattleValue(const HeroData& hero) {
    // The two battle values can differ by one: attack 2 and blood 4 give a root of 2.83, which is
    // 2 here and 3 in the text version.
    const float product = static_cast<float>(hero.attack()) * static_cast<float>(hero.maxBlood());
    return static_cast<int>(std::sqrt(product));
}

std::string HeroKindBattleValueText(const HeroData& hero) {
    const long long product = static_cast<long long>(hero.attack()) * hero.maxBlood();
    const double root = std::sqrt(static_cast<double>(product));
    return numbertext::FormatInt(static_cast<long long>(std::nearbyint(root)));
}

bool HasSomethingToImprove(const PlayerHeroData& hero) {
    // The chain stops at the first hit, so the equipment questions are asked only when level, star
    // and skill slots offer nothing.
    return hero.IsUpgradeHeroLevel() || hero.IsUpgradeHeroStart() || hero.IsAddNewHeroZhanJi() ||
           !hero.IsEquipEquipment().empty() || !hero.IsUpgradeEquipmentLevel().empty() ||
           !hero.IsUpgradeEquipmentStar().empty() || !hero.IsUnlockEquipmentEntryPosition().empty() ||
           !hero.IsChangeEquipment().empty();
}

void ShowSortState(const SortButtons& buttons, int shownKey, int shownState) {
    for (int key = 0; key < 3; ++key) {
        const int state = key == shownKey ? shownState : 0;
        for (int s = 0; s < 3; ++s) {
            if (buttons[key][s] != nullptr) buttons[key][s]->SetActive(s == state);
        }
    }
}

void CullOutside(const engine::Node& viewport, engine::Node& content) {
    const engine::Rect view = viewport.WorldRect();
    for (const auto& child : content.Children()) {
        if (!child->ActiveSelf()) continue;
        child->SetAlpha(child->WorldRect().Overlaps(view) ? 1.0f : 0.0f);
    }
}

engine::Routine CullEveryFrame(const engine::Node* viewport, engine::Node* content) {
    // Never ends by itself, so both nodes must outlive the routine.
    for (;;) {
        CullOutside(*viewport, *content);
        co_await engine::NextFrame();
    }
}

void ClearCells(engine::Node& node) {
    // Counting down keeps the remaining indices valid while children are destroyed.
    for (std::size_t i = node.ChildCount(); i-- > 0;) {
        engine::Node* child = node.Child(i);
        if (child->Name().rfind("Template", 0) == 0) continue;
        child->DestroyImmediate();
    }
}

engine::Node* MakeCell(const engine::Node& tmpl, engine::Node& parent) {
    engine::Node* cell = tmpl.Instantiate(&parent);
    if (cell == nullptr) return nullptr;
    // The prefix is 8 characters long: "TemplateCard" becomes "Card".
    cell->SetName(tmpl.Name().rfind("Template", 0) == 0 ? tmpl.Name().substr(8) : tmpl.Name());
    cell->SetActive(true);
    return cell;
}

}  // namespace herosc
