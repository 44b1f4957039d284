// Layout-file factories of the engine's own widgets.
#include <string>

#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Shape.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {

// Turns an alignment name into a TextAlign by its place in the tables. The index is cast straight
// to the enum, so both tables and TextAlign must keep the same order. For example, "lower-left"
// and "LowerLeft" both sit at index 6 and give the enum value 6. The match is case-sensitive, and
// a name found nowhere gives def.
TextAlign ParseAlign(const std::string& s, TextAlign def) {
    static const char* names[] = {"upper-left", "upper-center", "upper-right", "middle-left", "middle-center",
                                  "middle-right", "lower-left", "lower-center", "lower-right"};
    static const char* unity[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    for (int i = 0; i < 9; ++i) {
        if (s == names[i] || s == unity[i]) return static_cast<TextAlign>(i);
    }
    // A bare side name means the middle row, so "left" gives the same result as "middle-left".
    if (s == "left") return TextAlign::MiddleLeft;
    if (s == "center") return TextAlign::MiddleCenter;
    if (s == "right") return TextAlign::MiddleRight;
    return def;
}

// Reads the settings that Image, Text and Shape share. The graphic's present values are passed as
// fallbacks, so a property left out of the layout keeps the widget's own default.
void GraphicProps(Graphic& g, const LayoutProps& p) {
    g.color = p.ColorValue("color", g.color);
    // Has to follow the colour, because it replaces the alpha that came with it: a colour with
    // alpha 1 and an "alpha" of 0.5 ends at 0.5.
    if (p.Has("alpha")) g.color.a = p.Float("alpha", g.color.a);
    g.raycastTarget = p.Bool("raycastTarget", g.raycastTarget);
}

}  // namespace

// Registers one factory per widget name; a factory adds its component to the node, fills it from
// the layout properties and returns it. The static flag makes a repeated call return before it
// registers anything again.
void RegisterBuiltinComponents() {
    static bool done = false;
    if (done) return;
    done = true;

    ComponentRegistry::Register("Image", [](Node& n, const LayoutProps& p) -> Component* {
        auto* img = n.AddComponent<Image>();
        GraphicProps(*img, p);
        if (p.Has("picture")) img->SetPicture(p.String("picture"));
        std::string fill = p.String("fill", "none");
        // A name that matches none of the three methods turns filling off instead of failing.
        img->fillMethod = fill == "horizontal" ? FillMethod::Horizontal
                          : fill == "vertical" ? FillMethod::Vertical
                          : fill == "radial"   ? FillMethod::Radial360
                                               : FillMethod::None;
        // Kept between 0 and 1, so 1.4 in a layout becomes 1 and -0.2 becomes 0.
        img->fillAmount = Clamp01(p.Float("fillAmount", 1.0f));
        img->fillOrigin = p.Int("fillOrigin", 0);
        img->fillClockwise = p.Bool("clockwise", true);
        img->grey = p.Bool("grey", false);
        img->preserveAspect = p.Bool("preserveAspect", false);
        // Comes after SetPicture, so the picture is already chosen when its native size is asked
        // for.
        if (p.Bool("nativeSize", false)) img->SetNativeSize();
        return img;
    });
    ComponentRegistry::Register("Text", [](Node& n, const LayoutProps& p) -> Component* {
        auto* t = n.AddComponent<Text>();
        GraphicProps(*t, p);
        t->SetText(p.String("text"));
        t->fontSize = p.Int("fontSize", t->fontSize);
        t->bold = p.Bool("bold", false);
        // An alignment name that ParseAlign does not know leaves the new Text's own alignment in
        // place.
        t->alignment = ParseAlign(p.String("align"), t->alignment);
        t->richText = p.Bool("rich", true);
        t->wrap = p.Bool("wrap", true);
        t->lineSpacing = p.Float("lineSpacing", 1.0f);
        t->shadow = p.Bool("shadow", false);
        t->shadowColor = p.ColorValue("shadowColor", t->shadowColor);
        return t;
    });
    ComponentRegistry::Register("Button", [](Node& n, const LayoutProps& p) -> Component* {
        auto* b = n.AddComponent<Button>();
        b->interactable = p.Bool("interactable", true);
        b->tint = p.Bool("tint", true);
        return b;
    });
    ComponentRegistry::Register("EventTrigger", [](Node& n, const LayoutProps&) -> Component* {
        return n.AddComponent<EventTrigger>();
    });
    ComponentRegistry::Register("LongPress", [](Node& n, const LayoutProps& p) -> Component* {
        auto* l = n.AddComponent<LongPress>();
        l->holdSeconds = p.Float("holdSeconds", l->holdSeconds);
        l->repeatInterval = p.Float("repeatInterval", l->repeatInterval);
        return l;
    });
    ComponentRegistry::Register("InputField", [](Node& n, const LayoutProps& p) -> Component* {
        auto* f = n.AddComponent<InputField>();
        f->characterLimit = p.Int("characterLimit", 0);
        f->textPath = p.String("textPath", f->textPath);
        f->placeholderPath = p.String("placeholderPath", f->placeholderPath);
        // Without a "text" property SetText is not called at all, so the field keeps its initial
        // content.
        if (p.Has("text")) f->SetText(p.String("text"));
        return f;
    });
    ComponentRegistry::Register("GridLayout", [](Node& n, const LayoutProps& p) -> Component* {
        auto* g = n.AddComponent<GridLayout>();
        g->cellSize = p.Vec("cellSize", g->cellSize);
        g->spacing = p.Vec("spacing", g->spacing);
        // A grid has at least one column: 0 or -3 in a layout becomes 1.
        g->columns = std::max(1, p.Int("columns", 1));
        Rect pad = p.RectValue("padding", {});  // [left, right, top, bottom]
        // The Rect merely carries four numbers here and is not a position and size: x and y hold
        // left and right, w and h hold top and bottom. A padding of [10, 20, 5, 8] gives left 10,
        // right 20, top 5 and bottom 8.
        g->paddingLeft = pad.x;
        g->paddingRight = pad.y;
        g->paddingTop = pad.w;
        g->paddingBottom = pad.h;
        g->childAlignment = p.String("alignment") == "upper-center" ? GridAlign::UpperCenter : GridAlign::UpperLeft;
        g->fitContentHeight = p.Bool("fitContentHeight", false);
        g->fitContentWidth = p.Bool("fitContentWidth", false);
        return g;
    });
    ComponentRegistry::Register("ScrollList", [](Node& n, const LayoutProps& p) -> Component* {
        auto* s = n.AddComponent<ScrollList>();
        std::string dir = p.String("direction", "vertical");
        // "both" turns on the two axes together. A word other than the three known ones leaves
        // both axes off, so the list does not fall back to vertical.
        s->vertical = dir == "vertical" || dir == "both";
        s->horizontal = dir == "horizontal" || dir == "both";
        s->contentPath = p.String("content", s->contentPath);
        s->wheelStep = p.Float("wheelStep", s->wheelStep);
        s->clip = p.Bool("clip", true);
        s->inertia = p.Bool("inertia", true);
        return s;
    });
    ComponentRegistry::Register("Mask", [](Node& n, const LayoutProps&) -> Component* {
        return n.AddComponent<Mask>();
    });
    ComponentRegistry::Register("SpotlightMask", [](Node& n, const LayoutProps& p) -> Component* {
        auto* m = n.AddComponent<SpotlightMask>();
        m->coverColor = p.ColorValue("color", m->coverColor);
        m->shape = p.String("shape", "rect") == "circle" ? SpotlightMask::Shape::Circle : SpotlightMask::Shape::Rect;
        m->hole = p.RectValue("hole", m->hole);
        m->showHoleEdge = p.Bool("edge", true);
        return m;
    });
    ComponentRegistry::Register("Shape", [](Node& n, const LayoutProps& p) -> Component* {
        auto* s = n.AddComponent<Shape>();
        GraphicProps(*s, p);
        std::string kind = p.String("kind", "rounded");
        s->kind = kind == "rect" ? Shape::Kind::Rect : kind == "ellipse" ? Shape::Kind::Ellipse : Shape::Kind::RoundedRect;
        s->cornerRadius = p.Float("radius", s->cornerRadius);
        // The mere presence of a bottom colour switches the gradient on, even if it equals the
        // main colour.
        s->gradient = p.Has("bottomColor");
        // Falls back to the main colour, so it must run after GraphicProps has set that colour and
        // its alpha.
        s->bottomColor = p.ColorValue("bottomColor", s->color);
        s->outlineWidth = p.Float("outline", 0.0f);
        s->outlineColor = p.ColorValue("outlineColor", s->outlineColor);
        return s;
    });
    ComponentRegistry::Register("RaycastBlocker", [](Node& n, const LayoutProps&) -> Component* {
        return n.AddComponent<RaycastBlocker>();
    });
}

}  // namespace engine
