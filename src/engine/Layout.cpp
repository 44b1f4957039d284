/*
 * Turns JSON objects into trees of nodes, their components and their children. BuildNode handles
 * one object: it creates the node or builds it from an included file, applies its properties, then
 * recurses through AddContent. LayoutProps reads typed values and falls back to a default on a
 * missing key or wrong type. Components come from factories in a process-wide map, so a type must
 * be registered before a layout that uses it is built; both loader entry points register the
 * built-in ones first. OnLayoutLoaded runs only once the whole tree exists.
 */
#include "engine/Layout.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"

namespace engine {

using nlohmann::json;

// ---- LayoutProps ----

namespace {
// Returns a pointer into j, or nullptr when j is no object or lacks the key. A key holding JSON
// null still counts as found, so Has() is true for it while the typed readers give their default.
const json* Get(const json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(std::string(key));
    return it == j.end() ? nullptr : &*it;
}
}  // namespace

bool LayoutProps::Has(std::string_view key) const { return Get(*j_, key) != nullptr; }

float LayoutProps::Float(std::string_view key, float def) const {
    const json* v = Get(*j_, key);
    return v && v->is_number() ? v->get<float>() : def;
}

int LayoutProps::Int(std::string_view key, int def) const {
    const json* v = Get(*j_, key);
    if (!v || !v->is_number()) return def;
    // Clamped into the int range: a number beyond it has no int value to convert to.
    constexpr int kLow = std::numeric_limits<int>::min();
    constexpr int kHigh = std::numeric_limits<int>::max();
    // Tested before is_number_integer(), which is also true for unsigned numbers: a value above
    // the int64 range would otherwise turn negative and clamp to kLow. 3000000000 gives
    // 2147483647.
    if (v->is_number_unsigned()) return static_cast<int>(std::min<std::uint64_t>(v->get<std::uint64_t>(), kHigh));
    if (v->is_number_integer()) return static_cast<int>(std::clamp<std::int64_t>(v->get<std::int64_t>(), kLow, kHigh));
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(std::clamp(v->get<double>(), static_cast<double>(kLow), static_cast<double>(kHigh)));
}

bool LayoutProps::Bool(std::string_view key, bool def) const {
    const json* v = Get(*j_, key);
    return v && v->is_boolean() ? v->get<bool>() : def;
}

std::string LayoutProps::String(std::string_view key, std::string_view def) const {
    const json* v = Get(*j_, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(def);
}

Vec2 LayoutProps::Vec(std::string_view key, Vec2 def) const {
    const json* v = Get(*j_, key);
    if (!v) return def;
    // A single number serves both axes, so "scale": 2 reads as {2, 2}.
    if (v->is_number()) {
        float f = v->get<float>();
        return {f, f};
    }
    if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number()) {
        return {(*v)[0].get<float>(), (*v)[1].get<float>()};
    }
    return def;
}

Rect LayoutProps::RectValue(std::string_view key, Rect def) const {
    const json* v = Get(*j_, key);
    if (!v || !v->is_array() || v->size() != 4) return def;
    // All four entries must be numbers; one bad entry gives the whole default, not a partly filled
    // rect.
    for (auto& e : *v) {
        if (!e.is_number()) return def;
    }
    return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
}

Color LayoutProps::ColorValue(std::string_view key, Color def) const {
    const json* v = Get(*j_, key);
    if (!v) return def;
    if (v->is_string()) {
        Color c;
        return ParseHexColor(v->get<std::string>(), c) ? c : def;
    }
    if (v->is_array() && (v->size() == 3 || v->size() == 4)) {
        for (auto& e : *v) {
            if (!e.is_number()) return def;
        }
        // Array components are taken as they stand, without clamping to 0..1. Three entries mean
        // an opaque colour.
        return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
                v->size() == 4 ? (*v)[3].get<float>() : 1.0f};
    }
    return def;
}

std::vector<std::string> LayoutProps::Strings(std::string_view key) const {
    std::vector<std::string> out;
    const json* v = Get(*j_, key);
    if (v && v->is_array()) {
        for (auto& e : *v) {
            // Entries that are not strings are dropped, so positions in the result can differ from
            // those in the JSON array.
            if (e.is_string()) out.push_back(e.get<std::string>());
        }
    }
    return out;
}

// Writes `out` only on success, so a caller's colour survives malformed text.
bool ParseHexColor(std::string_view text, Color& out) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return false;
    std::uint32_t v = 0;
    for (char ch : text) {
        int d;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return false;
        // Each digit adds four bits, so the eight digits allowed at most just fill the 32-bit
        // value.
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    // Six digits carry no alpha: "FF8000" is 0xFF8000 here and becomes 0xFF8000FF, fully opaque.
    if (text.size() == 6) v = (v << 8) | 0xFF;
    out = Color::FromRGBA(v);
    return true;
}

// ---- registry ----

namespace {
// A function-local static is built on first use, so factories can be registered from static
// initialisers in other files whatever their order.
std::map<std::string, ComponentRegistry::Factory>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory> f;
    return f;
}
}  // namespace

// Registering a name again replaces its earlier factory.
void ComponentRegistry::Register(const std::string& typeName, Factory factory) {
    Factories()[typeName] = std::move(factory);
}

bool ComponentRegistry::IsRegistered(const std::string& typeName) { return Factories().count(typeName) > 0; }

// An unknown type and a failed factory both give nullptr; AddContent asks IsRegistered() first to
// log them apart.
Component* ComponentRegistry::Create(const std::string& typeName, Node& node, const LayoutProps& props) {
    auto it = Factories().find(typeName);
    if (it == Factories().end()) return nullptr;
    return it->second(node, props);
}

std::vector<std::string> ComponentRegistry::TypeNames() {
    std::vector<std::string> names;
    for (auto& [k, v] : Factories()) names.push_back(k);
    return names;
}

// ---- loader ----

namespace {

// Equal mn and mx on an axis pin the node to a point there; different values stretch it.
// "top-stretch" runs from {0, 1} to {1, 1}: full width, along the top edge.
struct AnchorPreset {
    const char* name;
    Vec2 mn, mx;
};
const AnchorPreset kPresets[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},       {"top", {0.5f, 1}, {0.5f, 1}},
    {"bottom", {0.5f, 0}, {0.5f, 0}},              {"left", {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}},               {"top-left", {0, 1}, {0, 1}},
    {"top-right", {1, 1}, {1, 1}},                 {"bottom-left", {0, 0}, {0, 0}},
    {"bottom-right", {1, 0}, {1, 0}},              {"stretch", {0, 0}, {1, 1}},
    {"top-stretch", {0, 1}, {1, 1}},               {"bottom-stretch", {0, 0}, {1, 0}},
    {"middle-stretch", {0, 0.5f}, {1, 0.5f}},      {"left-stretch", {0, 0}, {0, 1}},
    {"right-stretch", {1, 0}, {1, 1}},             {"center-stretch", {0.5f, 0}, {0.5f, 1}},
};

// Only keys present in the JSON touch the node, which lets an including object override some
// properties of an included root and keep the rest. The order matters: anchorMin and anchorMax
// refine a preset, and margin comes after pivot, which it reads, and after size and pos, which it
// replaces.
void ApplyNodeProps(Node& n, const json& j, std::string_view source) {
    LayoutProps p(j);
    if (p.Has("name")) n.SetName(p.String("name"));
    if (p.Has("anchor")) {
        std::string a = p.String("anchor");
        bool found = false;
        for (auto& pr : kPresets) {
            if (a == pr.name) {
                n.SetAnchors(pr.mn, pr.mx);
                found = true;
                if (a == "stretch") n.SetSizeDelta({0, 0});
            }
        }
        if (!found) LogError(std::string(source) + ": unknown anchor \"" + a + "\" on " + n.Name());
    }
    if (p.Has("anchorMin")) n.SetAnchorMin(p.Vec("anchorMin"));
    if (p.Has("anchorMax")) n.SetAnchorMax(p.Vec("anchorMax"));
    // Along a stretched axis the node fills its anchors unless a size or margin says otherwise.
    if ((p.Has("anchor") || p.Has("anchorMin") || p.Has("anchorMax")) && !p.Has("size") && !p.Has("margin")) {
        Vec2 sd = n.SizeDelta();
        // With "top-stretch" the x anchors are 0 and 1, so the width delta becomes 0; the y
        // anchors are both 1, so the height stays.
        if (n.AnchorMin().x != n.AnchorMax().x) sd.x = 0;
        if (n.AnchorMin().y != n.AnchorMax().y) sd.y = 0;
        n.SetSizeDelta(sd);
    }
    if (p.Has("pivot")) n.SetPivot(p.Vec("pivot", {0.5f, 0.5f}));
    if (p.Has("size")) n.SetSizeDelta(p.Vec("size"));
    if (p.Has("pos")) n.SetAnchoredPosition(p.Vec("pos"));
    // Margins for stretched nodes: [left, bottom, right, top] insets from the anchor box.
    if (p.Has("margin")) {
        // The Rect is only a carrier here: x, y, w, h hold left, bottom, right, top. A plain
        // number fails RectValue and is spread to all four sides below.
        Rect m = p.RectValue("margin", {});
        if (const json* v = Get(j, "margin"); v && v->is_number()) {
            float f = v->get<float>();
            m = {f, f, f, f};
        }
        Vec2 pv = n.Pivot();
        // Offsets of the node's corners from its anchor corners. Margin [10, 20, 30, 40] gives
        // {10, 20} and {-30, -40}, so a size delta of {-40, -60}; with a centred pivot the
        // position is {-10, -10}.
        Vec2 offMin{m.x, m.y}, offMax{-m.w, -m.h};
        n.SetSizeDelta(offMax - offMin);
        n.SetAnchoredPosition({offMin.x + (offMax.x - offMin.x) * pv.x, offMin.y + (offMax.y - offMin.y) * pv.y});
    }
    if (p.Has("z")) n.SetZ(p.Float("z"));
    if (p.Has("scale")) n.SetLocalScale(p.Vec("scale", {1, 1}));
    if (p.Has("rotation")) n.SetRotation(p.Float("rotation"));
    if (p.Has("alpha")) n.SetAlpha(p.Float("alpha", 1));
    if (p.Has("blocksRaycasts")) n.SetBlocksRaycasts(p.Bool("blocksRaycasts", true));
}

std::unique_ptr<Node> BuildNode(const json& j, std::string_view source, int depth);

void AddContent(Node& n, const json& j, std::string_view source, int depth) {
    if (const json* comps = Get(j, "components"); comps && comps->is_array()) {
        for (auto& c : *comps) {
            std::string type = c.is_object() && c.contains("type") && c["type"].is_string()
                                   ? c["type"].get<std::string>()
                                   : std::string();
            if (!ComponentRegistry::IsRegistered(type)) {
                LogError(std::string(source) + ": unknown component type \"" + type + "\" on " + n.Name());
                // One bad component is logged and skipped; the node keeps its other components and
                // its children.
                continue;
            }
            // The props point into the parsed JSON, which for an included file is freed when
            // BuildNode leaves its include branch. A factory must copy what it needs and not keep
            // the props.
            if (!ComponentRegistry::Create(type, n, LayoutProps(c))) {
                LogError(std::string(source) + ": component \"" + type + "\" could not be made on " + n.Name());
            }
        }
    }
    if (const json* kids = Get(j, "children"); kids && kids->is_array()) {
        for (auto& k : *kids) {
            if (auto child = BuildNode(k, source, depth + 1)) n.AddChild(std::move(child));
        }
    }
}

// Returns nullptr, after logging, when the node can't be built; a parent then goes on without that
// child. With "include" the included root itself becomes this node, with no wrapper around it, and
// this object's properties, components and children are added on top.
std::unique_ptr<Node> BuildNode(const json& j, std::string_view source, int depth) {
    if (!j.is_object()) {
        LogError(std::string(source) + ": a node must be a JSON object");
        return nullptr;
    }
    // Depth grows with each child level and each include, so a file that includes itself ends here
    // instead of exhausting the stack.
    if (depth > 64) {
        LogError(std::string(source) + ": layout nested too deeply (an include loop?)");
        return nullptr;
    }
    std::unique_ptr<Node> n;
    if (const json* inc = Get(j, "include"); inc && inc->is_string()) {
        std::string path = inc->get<std::string>();
        bool found = false;
        std::string text = Resources::ReadText(path, &found);
        if (!found) {
            LogError(std::string(source) + ": included layout not found: " + path);
            return nullptr;
        }
        // The last argument turns exceptions off; bad text yields a discarded value instead.
        json sub = json::parse(text, nullptr, false);
        if (sub.is_discarded()) {
            LogError("layout is not valid JSON: " + path);
            return nullptr;
        }
        // Passing `path` as the source makes errors inside the included file name that file.
        n = BuildNode(sub, path, depth + 1);
        if (!n) return nullptr;
    } else {
        n = Node::Create(j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "Node");
    }
    // Properties go first so that factories find the node's name, anchors and size already set.
    // The active flag goes last, after the components and children are made.
    ApplyNodeProps(*n, j, source);
    AddContent(*n, j, source, depth);
    if (const json* act = Get(j, "active"); act && act->is_boolean()) n->SetActive(act->get<bool>());
    return n;
}

// Visits a node's components before its children. Both loops use an index and read the count again
// on each pass, so a callback that adds a component or child leaves no dangling iterator.
void NotifyLoaded(Node& n) {
    for (std::size_t i = 0; i < n.Components().size(); ++i) n.Components()[i]->OnLayoutLoaded();
    for (std::size_t i = 0; i < n.ChildCount(); ++i) NotifyLoaded(*n.Child(i));
}

}  // namespace

// The caller owns the result. OnLayoutLoaded runs here while the root still has no parent, unlike
// in InstantiateText.
std::unique_ptr<Node> LayoutLoader::Build(const json& j, std::string_view sourceName) {
    RegisterBuiltinComponents();
    auto n = BuildNode(j, sourceName, 0);
    if (n) NotifyLoaded(*n);
    return n;
}

Node* LayoutLoader::InstantiateText(std::string_view text, Node* parent, std::string_view sourceName) {
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        LogError("layout is not valid JSON: " + std::string(sourceName));
        return nullptr;
    }
    RegisterBuiltinComponents();
    auto n = BuildNode(j, sourceName, 0);
    if (!n) return nullptr;
    // The parent takes ownership; without one, the finished tree is destroyed on return.
    Node* raw = parent ? parent->AddChild(std::move(n)) : nullptr;
    if (!raw) {
        LogError("layout needs a parent: " + std::string(sourceName));
        return nullptr;
    }
    // Called after attaching, so that OnLayoutLoaded can reach the ancestors through the parent.
    NotifyLoaded(*raw);
    return raw;
}

Node* LayoutLoader::Instantiate(std::string_view path, Node* parent) {
    bool found = false;
    std::string text = Resources::ReadText(path, &found);
    if (!found) {
        LogError("layout not found: " + std::string(path));
        return nullptr;
    }
    return InstantiateText(text, parent, path);
}

}  // namespace engine
