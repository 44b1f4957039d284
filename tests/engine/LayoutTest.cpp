/*
 * Checks that JSON layout files become node trees and that broken input is survived. The tests
 * write files into a temporary asset folder, instantiate them under the root and look nodes up by
 * path. Component types are resolved by name through a registry, so a custom type has to be
 * registered before a layout using it is loaded. The last test reads integers straight from layout
 * properties, without an app.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "TestApp.h"
#include "engine/Layout.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

using namespace engine;
using enginetest::AppTest;
using enginetest::TempAssets;

namespace {

// A game-side component type registered by name.
struct Spinner : ComponentOf<Spinner> {
    // Degrees per second: Update scales it by the frame's delta, so the turn does not depend on
    // the frame rate.
    float speed = 0;
    std::string label;
    void Update(const FrameTime& t) override { Owner()->SetRotation(Owner()->Rotation() + speed * t.deltaTime); }
};

}  // namespace

TEST_F(AppTest, LayoutFileBuildsNodesWithNestedTemplatesAndCustomComponents) {
    TempAssets assets;
    // The icon stretches inside its margins while the count label keeps a height of 24 along the
    // bottom edge.
    assets.Write("ui/ItemCell.json", R"({
        "name": "ItemCell", "size": [100, 120],
        "components": [{"type": "Image", "color": "#334455"}, {"type": "Button"}],
        "children": [
            {"name": "Icon", "anchor": "stretch", "margin": [10, 30, 10, 10],
             "components": [{"type": "Image", "picture": "ItemImages/1"}]},
            {"name": "Count", "anchor": "bottom-stretch", "pivot": [0.5, 0], "size": [0, 24],
             "components": [{"type": "Text", "text": "x1", "fontSize": 18, "align": "middle-right"}]}
        ]})");
    // The include sets its own name and active flag, which win over those in the cell's file: the
    // node is called CellTemplate, not ItemCell, and starts hidden.
    assets.Write("ui/Storeroom.json", R"({
        "name": "StoreroomPanel", "anchor": "stretch",
        "children": [
            {"name": "Title", "anchor": "top", "pivot": [0.5, 1], "size": [400, 60], "pos": [0, -10],
             "components": [{"type": "Text", "text": "仓库", "fontSize": 40, "bold": true}]},
            {"name": "List", "size": [500, 400],
             "components": [{"type": "ScrollList", "direction": "vertical"}],
             "children": [
                {"name": "Content", "anchor": "top-stretch", "pivot": [0.5, 1],
                 "components": [{"type": "GridLayout", "cellSize": [100, 120], "spacing": [10, 10],
                                 "columns": 4, "fitContentHeight": true}],
                 "children": [{"include": "ui/ItemCell", "name": "CellTemplate", "active": false}]}
             ]},
            {"name": "Spin", "components": [{"type": "Spinner", "speed": 90, "label": "霜"}]},
            {"name": "Broken", "components": [{"type": "NoSuchWidget"}]}
        ]})");
    // Must run before the layout is instantiated; otherwise Spinner would be an unknown type and
    // be left out like NoSuchWidget. The factory attaches the component itself and returns it.
    ComponentRegistry::Register("Spinner", [](Node& n, const LayoutProps& p) -> Component* {
        auto* s = n.AddComponent<Spinner>();
        s->speed = p.Float("speed");
        s->label = p.String("label");
        return s;
    });

    Node* panel = LayoutLoader::Instantiate("ui/Storeroom", &Root());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Name(), "StoreroomPanel");
    // The panel has no size of its own; its stretch anchor gives it that of the root.
    EXPECT_EQ(panel->Size(), Root().Size());
    Node* title = panel->Find("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<Text>()->GetText(), "仓库");
    EXPECT_TRUE(title->GetComponent<Text>()->bold);
    Node* tmpl = panel->Find("List/Content/CellTemplate");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->ActiveSelf());
    EXPECT_EQ(tmpl->Size(), Vec2(100, 120));
    Node* icon = tmpl->Find("Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Size(), Vec2(80, 80));  // 100 - 10 - 10, 120 - 30 - 10
    EXPECT_EQ(icon->GetComponent<Image>()->PicturePath(), "ItemImages/1");
    ASSERT_NE(panel->Find("Spin")->GetComponent<Spinner>(), nullptr);
    EXPECT_EQ(panel->Find("Spin")->GetComponent<Spinner>()->label, "霜");
    EXPECT_EQ(panel->Find("Broken")->Components().size(), 0u);  // unknown type: skipped, logged

    // Fill the grid from the template the way a screen does.
    Node* content = panel->Find("List/Content");
    std::vector<int> clicked;
    for (int i = 0; i < 6; ++i) {
        Node* cell = tmpl->Instantiate(content);
        cell->SetName("Cell" + std::to_string(i));
        // A clone takes over the template's inactive state, so each cell has to be switched on.
        cell->SetActive(true);
        cell->Find("Count")->GetComponent<Text>()->SetText("x" + std::to_string(i + 1));
        // The index is captured by value because the listener runs after the loop has ended.
        cell->GetComponent<Button>()->onClick.AddListener([&clicked, i] { clicked.push_back(i); });
    }
    app->RunFrame();
    // 6 cells in rows of 4: 2 rows -> 120 * 2 + 10.
    EXPECT_NEAR(content->Size().y, 250.0f, 1e-3f);
    Node* cell5 = content->Find("Cell5");
    Node* cell0 = content->Find("Cell0");
    // Cell5 is in the second row (5 / 4 = 1), one row pitch of 120 + 10 layout units lower. World
    // positions are in pixels with y up, hence the scale factor and the minus sign.
    EXPECT_NEAR(cell5->WorldPosition().y, cell0->WorldPosition().y - 130.0f * app->GetCanvas().ScaleFactor(), 1e-2f);
    EXPECT_TRUE(app->TapPath("Canvas/StoreroomPanel/List/Content/Cell5"));
    // The clones share a template but not their listeners, so one tap logs one index.
    EXPECT_EQ(clicked, (std::vector<int>{5}));

    // The spinner has already turned during the earlier frames, so the test measures a difference:
    // 60 frames are one second, or 90 degrees.
    float before = panel->Find("Spin")->Rotation();
    app->RunFrames(60);
    EXPECT_NEAR(panel->Find("Spin")->Rotation() - before, 90.0f, 0.01f);
}

TEST_F(AppTest, LayoutErrorsAreReportedNotFatal) {
    TempAssets assets;
    // The file includes itself, so loading has to stop at some depth by itself; the caller still
    // gets a tree.
    assets.Write("ui/Loop.json", R"({"name": "Loop", "children": [{"include": "ui/Loop"}]})");
    // The text ends in the middle of an object, so parsing fails and the result is null, the same
    // as for a file that does not exist.
    assets.Write("ui/Bad.json", R"({"name": )");
    EXPECT_EQ(LayoutLoader::Instantiate("ui/Missing", &Root()), nullptr);
    EXPECT_EQ(LayoutLoader::Instantiate("ui/Bad", &Root()), nullptr);
    Node* loop = LayoutLoader::Instantiate("ui/Loop", &Root());  // cut off, not endless
    EXPECT_NE(loop, nullptr);
    // A path that climbs out of the asset folder gives null too.
    EXPECT_EQ(LayoutLoader::Instantiate("../etc/passwd", &Root()), nullptr);
}

// Numbers out of the int range (a layout's font size of 1e300, say) are clamped, never converted
// with undefined results.
TEST(LayoutPropsTest, IntOutOfRangeIsClamped) {
    const struct {
        const char* json;
        // Fractions are cut toward zero, so 12.9 gives 12 and -7.5 gives -7. 5000000000 is above
        // the 32-bit limit of 2147483647, and 18446744073709551615 is the largest unsigned 64-bit
        // value, which would turn into -1 if merely cast.
        int expected;
    } cases[] = {
        {R"({"n": 12})", 12},
        {R"({"n": 12.9})", 12},
        {R"({"n": -7.5})", -7},
        {R"({"n": 1e300})", std::numeric_limits<int>::max()},
        {R"({"n": -1e300})", std::numeric_limits<int>::min()},
        {R"({"n": 5000000000})", std::numeric_limits<int>::max()},
        {R"({"n": -5000000000})", std::numeric_limits<int>::min()},
        {R"({"n": 18446744073709551615})", std::numeric_limits<int>::max()},
        {R"({"n": "12"})", 3},
    };
    for (const auto& c : cases) {
        const nlohmann::json j = nlohmann::json::parse(c.json);
        // The 3 is the default, returned when the value is not a number: the string "12" is not
        // converted.
        EXPECT_EQ(LayoutProps(j).Int("n", 3), c.expected) << c.json;
    }
}
