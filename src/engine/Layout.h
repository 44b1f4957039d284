#pragma once
// Layout files: JSON descriptions of node trees (panels, cells, templates) under the assets root, and the
// registry of component factories keyed by type name. The format is described in docs/ui-layout.md.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Math.h"

namespace engine {

class Node;
class Component;

// Read access to one component's (or node's) JSON properties, with defaults.
class LayoutProps {
public:
    explicit LayoutProps(const nlohmann::json& j) : j_(&j) {}
    bool Has(std::string_view key) const;
    float Float(std::string_view key, float def = 0.0f) const;
    int Int(std::string_view key, int def = 0) const;
    bool Bool(std::string_view key, bool def = false) const;
    std::string String(std::string_view key, std::string_view def = {}) const;
    Vec2 Vec(std::string_view key, Vec2 def = {}) const;          // [x, y]
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1
    Color ColorValue(std::string_view key, Color def = Color::White()) const;
    Rect RectValue(std::string_view key, Rect def = {}) const;    // [x, y, w, h]
    std::vector<std::string> Strings(std::string_view key) const;
    const nlohmann::json& Json() const { return *j_; }

private:
    const nlohmann::json* j_;
};

// Parses "#RRGGBB" / "#RRGGBBAA" (also without '#'); false when malformed.
bool ParseHexColor(std::string_view text, Color& out);

class ComponentRegistry {
public:
    // Makes the component on `node` from its properties and returns it (nullptr on failure).
    using Factory = std::function<Component*(Node& node, const LayoutProps& props)>;
    static void Register(const std::string& typeName, Factory factory);
    static bool IsRegistered(const std::string& typeName);
    static Component* Create(const std::string& typeName, Node& node, const LayoutProps& props);
    static std::vector<std::string> TypeNames();
};

class LayoutLoader {
public:
    // Builds the tree of the layout file at `path` (e.g. "ui/MainPanel" or "ui/MainPanel.json") under
    // `parent` (last child). Returns the new node, or nullptr (logged) when the file is missing or malformed.
    static Node* Instantiate(std::string_view path, Node* parent);
    // Same from JSON text; `sourceName` names the text in log lines.
    static Node* InstantiateText(std::string_view jsonText, Node* parent, std::string_view sourceName = "layout");
    // Builds a node tree from JSON that is not attached anywhere.
    static std::unique_ptr<Node> Build(const nlohmann::json& j, std::string_view sourceName = "layout");
};

// Registers the engine's own widgets (Image, Text, Button, ...). Safe to call many times; the App calls it.
void RegisterBuiltinComponents();

}  // namespace engine
