// Layout-file factories of the media components.
#include <string>

#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/media/AnimationView.h"
#include "engine/media/Trigger.h"

namespace engine {
namespace {

// Matching is exact and case-sensitive. Text that fits none of the names, an empty string
// included, yields `def`, so a misspelt weapon in a layout keeps the default instead of failing.
WeaponKind ParseWeapon(const std::string& s, WeaponKind def) {
    if (s == "sword") return WeaponKind::Sword;
    if (s == "bow") return WeaponKind::Bow;
    if (s == "staff") return WeaponKind::Staff;
    if (s == "axe") return WeaponKind::Axe;
    if (s == "none") return WeaponKind::None;
    return def;
}

// Follows the same rule as ParseWeapon: an unlisted name falls back to `def`, while "none" is an
// explicit choice that overrides it.
Headgear ParseHeadgear(const std::string& s, Headgear def) {
    if (s == "helmet") return Headgear::Helmet;
    if (s == "hood") return Headgear::Hood;
    if (s == "horns") return Headgear::Horns;
    if (s == "none") return Headgear::None;
    return def;
}

}  // namespace

// The three factories capture nothing, so all they know comes from the node and the properties
// passed in. Each one attaches its component to that node and returns the pointer it got from
// AddComponent.
void RegisterMediaComponents() {
    // {"type": "AnimationView", "data": "Aminations/HeroAnimations/125", "animation": "idle", "loop": true,
    //  "timeScale": 1, "flipX": false, "weapon": "bow", "headgear": "hood", "primary": "#3A8AD2",
    //  "accent": "#F5C85C", "size": 1}
    ComponentRegistry::Register("AnimationView", [](Node& node, const LayoutProps& p) -> Component* {
        auto* view = node.AddComponent<AnimationView>();
        if (p.Has("data")) view->SetData(p.String("data"));
        // The appearance is replaced as a whole, and only if at least one of these keys is
        // present. Each read passes the field's own value as its default, so a layout giving only
        // "size" keeps the FigureAppearance defaults for the rest. A new appearance key must be
        // added to this condition too, or it is ignored when used alone.
        if (p.Has("weapon") || p.Has("headgear") || p.Has("primary") || p.Has("secondary") || p.Has("accent") || p.Has("size") ||
            p.Has("glow")) {
            FigureAppearance a;
            a.weapon = ParseWeapon(p.String("weapon"), a.weapon);
            a.headgear = ParseHeadgear(p.String("headgear"), a.headgear);
            a.primary = p.ColorValue("primary", a.primary);
            a.secondary = p.ColorValue("secondary", a.secondary);
            a.accent = p.ColorValue("accent", a.accent);
            a.glow = p.ColorValue("glow", a.glow);
            a.size = p.Float("size", a.size);
            view->SetAppearance(a);
        }
        view->SetTimeScale(p.Float("timeScale", 1.0f));
        view->SetFlipX(p.Bool("flipX", false));
        const std::string anim = p.String("animation");
        // Play comes last, after data, appearance, time scale and flip are set. Without an
        // "animation" name nothing is started here and "loop" has no effect.
        if (!anim.empty()) view->Play(anim, p.Bool("loop", true));
        return view;
    });
    // {"type": "FrameAnimation", "folder": "Aminations/SkillEffectAnimations/3", "fps": 6, "loop": true}
    ComponentRegistry::Register("FrameAnimation", [](Node& node, const LayoutProps& p) -> Component* {
        auto* anim = node.AddComponent<FrameAnimation>();
        // The playback fields are filled in before SetFolder, so they already hold the layout's
        // values when the folder is set.
        anim->framesPerSecond = p.Float("fps", 6.0f);
        anim->loop = p.Bool("loop", true);
        anim->nativeSize = p.Bool("nativeSize", true);
        if (p.Has("folder")) anim->SetFolder(p.String("folder"));
        return anim;
    });
    // {"type": "TriggerShape", "shape": "circle", "radius": 30, "size": [60, 60], "offset": [0, 50],
    //  "layer": 1, "mask": 2}
    ComponentRegistry::Register("TriggerShape", [](Node& node, const LayoutProps& p) -> Component* {
        // The shape is completed while still owned here, then moved into the node. After the move
        // only the returned pointer may be used.
        auto shape = std::make_unique<TriggerShape>();
        // Only the exact text "box" selects a box; any other value becomes a circle.
        shape->kind = p.String("shape", "circle") == "box" ? TriggerShape::Kind::Box : TriggerShape::Kind::Circle;
        shape->radius = p.Float("radius", shape->radius);
        shape->size = p.Vec("size", shape->size);
        shape->offset = p.Vec("offset", shape->offset);
        shape->layer = static_cast<std::uint32_t>(p.Int("layer", 1));
        // A missing mask sets all 32 bits, so every layer bit is included. A given mask is taken
        // bit by bit: 2 sets only the second bit, 3 the lowest two.
        shape->mask = p.Has("mask") ? static_cast<std::uint32_t>(p.Int("mask", -1)) : ~0u;
        return node.AddComponent(std::move(shape));
    });
}

}  // namespace engine
