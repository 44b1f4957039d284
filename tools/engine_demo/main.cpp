// Engine demo: Chinese text, a scroll list, buttons, a grid with cool-down sweeps, an input field and a
// spotlight mask. Usage:
//   frostknight-engine-demo                      a resizable window, until it is closed
//   frostknight-engine-demo --frames N [--screenshot out.png] [--size WxH] [--resize WxH]
//                                                a window for N frames, then a screenshot of it
//   frostknight-engine-demo --headless --frames N --screenshot out.png [--tap Canvas/Demo/ActionPanel/Battle]
// --tap (repeatable) taps a node by its path through the input queue before the frames run. --size sets
// the window (or headless surface) size; --resize resizes the window half-way through the frames.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Shape.h"
#include "engine/widgets/Text.h"

#ifdef FK_DEMO_WITH_MEDIA
#include "engine/media/AnimationView.h"
#endif

using namespace engine;

namespace {

// Falling snow drawn over the background; a fixed seed keeps screenshots stable.
class Snowfall : public ComponentOf<Snowfall> {
public:
    // Steps one 32-bit number, which wraps on overflow, three times per flake for its place and
    // size. Positions fall in 0 to 0.999 and radii in 1.5 to 4.8. Speed grows with the radius,
    // from 0.035 to 0.068, so large flakes fall faster and look nearer.
    void OnAttach() override {
        std::uint32_t s = 20241223u;
        for (auto& f : flakes_) {
            s = s * 1664525u + 1013904223u;
            f.x = static_cast<float>(s % 1000u) / 1000.0f;
            s = s * 1664525u + 1013904223u;
            f.y = static_cast<float>(s % 1000u) / 1000.0f;
            s = s * 1664525u + 1013904223u;
            f.r = 1.5f + static_cast<float>(s % 100u) / 30.0f;
            f.speed = 0.02f + f.r * 0.01f;
        }
    }
    // Speed is a share of the height per second, so the slowest flake needs about 29 seconds to
    // cross and the fastest about 15. Adding 1 to a negative y keeps the overshoot and brings the
    // flake back in at the top. One addition is enough while a frame moves a flake by less than
    // the full height.
    void Update(const FrameTime& t) override {
        for (auto& f : flakes_) {
            f.y -= f.speed * t.deltaTime;
            if (f.y < 0) f.y += 1.0f;
        }
    }
    void Draw(Renderer& r, const DrawContext& ctx) override {
        const Rect& rc = ctx.localRect;
        for (auto& f : flakes_) {
            // Scales the stored shares to the node's current rectangle and sways the flake up to 8
            // units to either side as it falls. The x term shifts the phase, so neighbours do not
            // swing together.
            Vec2 p{rc.x + f.x * rc.w + std::sin(f.y * 12.0f + f.x * 30.0f) * 8.0f, rc.y + f.y * rc.h};
            // Larger flakes are also more opaque: alpha runs from 0.37 at radius 1.5 to about 0.63
            // at 4.8.
            r.FillCircle(ctx.toScreen, p, f.r, Color(1, 1, 1, 0.25f + f.r * 0.08f));
        }
    }

private:
    // x and y are shares of the rectangle, so the snow still covers the background after a resize.
    // The radius is in the node's own units and does not grow with it.
    struct Flake {
        float x, y, r, speed;
    };
    // The flakes have no initial values here. OnAttach fills them, and Update and Draw depend on
    // that.
    Flake flakes_[90];
};

// The node names are a contract with main, which finds nodes by path and uses the results without
// a null check, so rename both sides together. RowTemplate and CellTemplate are inactive patterns
// that main copies. In this raw string \r\n stays as written and is left for the JSON reader to
// turn into a line break.
const char* kLayout = R"JSON({
  "name": "Demo", "anchor": "stretch",
  "children": [
    {"name": "Background", "anchor": "stretch",
     "components": [{"type": "Shape", "kind": "rect", "color": "#27507A", "bottomColor": "#0A1524"}]},
    {"name": "Ground", "anchor": "bottom-stretch", "pivot": [0.5, 0], "size": [0, 180],
     "components": [{"type": "Shape", "kind": "rect", "color": "#CFE3F2", "bottomColor": "#8FB2CF"}]},
    {"name": "Title", "anchor": "top", "pivot": [0.5, 1], "size": [1400, 110], "pos": [0, -20],
     "components": [{"type": "Text", "text": "霜原白骑士 · 引擎演示", "fontSize": 64, "bold": true,
                     "color": "#F4FAFF", "shadow": true}]},
    {"name": "Subtitle", "anchor": "top", "pivot": [0.5, 1], "size": [1400, 50], "pos": [0, -125],
     "components": [{"type": "Text", "text": "场景树 · 布局文件 · 例程 · 输入 · 无窗口截图", "fontSize": 28,
                     "color": "#A9C8E4"}]},

    {"name": "TaskPanel", "size": [520, 720], "pos": [-640, -40],
     "components": [{"type": "Shape", "color": "#1C3552F0", "bottomColor": "#122438F0", "radius": 22,
                     "outline": 3, "outlineColor": "#7FB6E6"}],
     "children": [
       {"name": "Header", "anchor": "top-stretch", "pivot": [0.5, 1], "size": [0, 70],
        "components": [{"type": "Text", "text": "征途任务", "fontSize": 36, "bold": true, "color": "#FFE3A3"}]},
       {"name": "List", "anchor": "stretch", "margin": [20, 20, 20, 80],
        "components": [{"type": "ScrollList", "direction": "vertical"}],
        "children": [
          {"name": "Content", "anchor": "top-stretch", "pivot": [0.5, 1],
           "components": [{"type": "GridLayout", "cellSize": [480, 92], "spacing": [0, 12], "columns": 1,
                           "fitContentHeight": true}],
           "children": [
             {"name": "RowTemplate", "active": false, "pivot": [0.5, 0.5],
              "components": [{"type": "Shape", "color": "#2B4D70", "bottomColor": "#223E5C", "radius": 14,
                              "outline": 2, "outlineColor": "#4E7EAA"}],
              "children": [
                {"name": "Name", "anchor": "left-stretch", "pivot": [0, 0.5], "size": [300, 0], "pos": [20, 10],
                 "components": [{"type": "Text", "text": "任务", "fontSize": 28, "align": "middle-left",
                                 "color": "#F0F6FF"}]},
                {"name": "Reward", "anchor": "left-stretch", "pivot": [0, 0.5], "size": [300, 0], "pos": [20, -22],
                 "components": [{"type": "Text", "text": "奖励", "fontSize": 20, "align": "middle-left",
                                 "color": "#9FC3E2"}]},
                {"name": "Go", "anchor": "right", "pivot": [1, 0.5], "size": [120, 56], "pos": [-16, 0],
                 "components": [{"type": "Shape", "color": "#F6CF68", "bottomColor": "#D3922E", "radius": 12,
                                 "outline": 2, "outlineColor": "#FFF0C0", "raycastTarget": true},
                                {"type": "Button"}],
                 "children": [{"name": "Label", "anchor": "stretch",
                               "components": [{"type": "Text", "text": "前往", "fontSize": 26, "bold": true,
                                               "color": "#4A2A08"}]}]}
              ]}
           ]}
        ]}
     ]},

    {"name": "BagPanel", "size": [640, 560], "pos": [0, 40],
     "components": [{"type": "Shape", "color": "#1C3552F0", "bottomColor": "#122438F0", "radius": 22,
                     "outline": 3, "outlineColor": "#7FB6E6"}],
     "children": [
       {"name": "Header", "anchor": "top-stretch", "pivot": [0.5, 1], "size": [0, 70],
        "components": [{"type": "Text", "text": "背包", "fontSize": 36, "bold": true, "color": "#FFE3A3"}]},
       {"name": "Grid", "anchor": "stretch", "margin": [30, 30, 30, 80],
        "components": [{"type": "GridLayout", "cellSize": [130, 130], "spacing": [14, 14], "columns": 4}],
        "children": [
          {"name": "CellTemplate", "active": false,
           "components": [{"type": "Shape", "color": "#33597F", "bottomColor": "#203A56", "radius": 16,
                           "outline": 4, "outlineColor": "#9AB0C6", "raycastTarget": true}, {"type": "Button"}],
           "children": [
             {"name": "Glyph", "anchor": "stretch",
              "components": [{"type": "Text", "text": "霜", "fontSize": 60, "bold": true, "color": "#FFFFFF",
                              "shadow": true}]},
             {"name": "Cooldown", "anchor": "stretch", "margin": 4,
              "components": [{"type": "Image", "color": "#000000A0", "fill": "radial", "fillOrigin": 2,
                              "fillAmount": 0, "raycastTarget": false}]},
             {"name": "Count", "anchor": "bottom-stretch", "pivot": [0.5, 0], "size": [-16, 34], "pos": [0, 4],
              "components": [{"type": "Text", "text": "x1", "fontSize": 22, "bold": true, "align": "middle-right",
                              "color": "#FFFFFF", "shadow": true}]}
           ]}
        ]}
     ]},

    {"name": "ActionPanel", "size": [520, 720], "pos": [640, -40],
     "components": [{"type": "Shape", "color": "#1C3552F0", "bottomColor": "#122438F0", "radius": 22,
                     "outline": 3, "outlineColor": "#7FB6E6"}],
     "children": [
       {"name": "Header", "anchor": "top-stretch", "pivot": [0.5, 1], "size": [0, 70],
        "components": [{"type": "Text", "text": "指挥官", "fontSize": 36, "bold": true, "color": "#FFE3A3"}]},
       {"name": "Nickname", "anchor": "top", "pivot": [0.5, 1], "size": [440, 70], "pos": [0, -90],
        "components": [{"type": "Shape", "color": "#0E1E30", "radius": 12, "outline": 2,
                        "outlineColor": "#5E8FBF", "raycastTarget": true},
                       {"type": "InputField", "characterLimit": 8}],
        "children": [
          {"name": "Text", "anchor": "stretch", "margin": [18, 0, 18, 0],
           "components": [{"type": "Text", "fontSize": 30, "align": "middle-left", "color": "#FFFFFF"}]},
          {"name": "Placeholder", "anchor": "stretch", "margin": [18, 0, 18, 0],
           "components": [{"type": "Text", "text": "请输入昵称（最多8字）", "fontSize": 28, "align": "middle-left",
                           "color": "#6F8FAF"}]}
        ]},
       {"name": "Summon", "anchor": "top", "pivot": [0.5, 1], "size": [360, 96], "pos": [0, -200],
        "components": [{"type": "Shape", "color": "#8FD3FF", "bottomColor": "#2F7FC4", "radius": 20,
                        "outline": 3, "outlineColor": "#E4F5FF", "raycastTarget": true}, {"type": "Button"}],
        "children": [{"name": "Label", "anchor": "stretch",
                      "components": [{"type": "Text", "text": "召唤战神", "fontSize": 38, "bold": true,
                                      "color": "#0B2740"}]}]},
       {"name": "Battle", "anchor": "top", "pivot": [0.5, 1], "size": [360, 96], "pos": [0, -330],
        "components": [{"type": "Shape", "color": "#FFD97A", "bottomColor": "#E08A2C", "radius": 20,
                        "outline": 3, "outlineColor": "#FFF4D0", "raycastTarget": true}, {"type": "Button"}],
        "children": [{"name": "Label", "anchor": "stretch",
                      "components": [{"type": "Text", "text": "开始战斗", "fontSize": 38, "bold": true,
                                      "color": "#4A2A08"}]}]},
       {"name": "Status", "anchor": "bottom-stretch", "pivot": [0.5, 0], "size": [-40, 200], "pos": [0, 30],
        "components": [{"type": "Text", "text": "点击按钮试试看。\r\n<color=#FFD070>金色</color>文字与<b>粗体</b>由富文本标记。",
                        "fontSize": 26, "color": "#CFE2F5", "align": "lower-center", "lineSpacing": 1.15}]}
     ]},

    {"name": "Figure", "anchor": "bottom", "pivot": [0.5, 0], "size": [200, 260], "pos": [-120, 60]},

    {"name": "Guide", "anchor": "stretch",
     "components": [{"type": "SpotlightMask", "color": "#000000B8", "shape": "circle"}],
     "children": [
       {"name": "Hint", "size": [520, 120],
        "components": [{"type": "Shape", "color": "#FFF6DC", "radius": 18, "outline": 3, "outlineColor": "#E0A840"}],
        "children": [{"name": "Text", "anchor": "stretch", "margin": [16, 8, 16, 8],
                      "components": [{"type": "Text", "text": "指挥官，点击亮处开始战斗！\r\n（其他地方的点击会被挡住）",
                                      "fontSize": 28, "color": "#4A2A08"}]}]}
     ]}
  ]
})JSON";

// Grows and shrinks the node in a 1.2 second cycle that has no end of its own. Each tween starts
// at the scale the last one reached, so there is no jump. The node is held by reference across the
// waits and must outlive the routine.
Routine Breathe(Node& n) {
    for (;;) {
        co_await ScaleTo(n, {1.06f, 1.06f}, 0.6f);
        co_await ScaleTo(n, {1.0f, 1.0f}, 0.6f);
    }
}

// Runs without end, once a frame, and holds the grid by reference, so the grid must outlive it.
// The children are walked anew after each wait, so no iterator is kept while the routine is
// suspended.
Routine Cooldowns(Node& grid) {
    float t = 0;
    for (;;) {
        co_await NextFrame();
        t += Time::deltaTime();
        int i = 0;
        for (auto& c : grid.Children()) {
            // The cell template is a child of the grid too. Skipping it before the counter moves
            // keeps `i` equal to the place among the visible cells.
            if (!c->ActiveSelf()) continue;
            if (Node* cd = c->Find("Cooldown")) {
                // A sweep lasts 4 seconds, and each cell starts 0.13 of a cycle ahead of the one
                // before. For cell 3 at t = 2 this is 0.5 + 0.39 = 0.89, which leaves a fill of
                // 0.11.
                float phase = std::fmod(t * 0.25f + static_cast<float>(i) * 0.13f, 1.0f);
                // Cells 0, 3, 6 and 9 count down from full to empty and start again. The others
                // stay at 0, so the grid shows cooling and ready cells side by side.
                cd->GetComponent<Image>()->SetFillAmount(i % 3 == 0 ? 1.0f - phase : 0.0f);
            }
            ++i;
        }
    }
}

}  // namespace

// Builds the whole scene first, then runs one frame, places the spotlight, queues the taps and
// runs the rest. The exit code is 2 for bad arguments and 1 when the app, the layout or the
// screenshot fails. A bounded run that succeeds gives 0.
int main(int argc, char** argv) {
    bool headless = false;
    int frames = 120;
    // Needed because `frames` has a default: 120 alone would not tell whether the user asked for a
    // bounded run.
    bool framesGiven = false;
    // Zero means not given. The size reader accepts positive numbers alone, so a user cannot pass
    // a zero.
    int width = 0, height = 0, resizeW = 0, resizeH = 0;
    std::string shot;
    std::vector<std::string> taps;
    // Both numbers must be read and be positive: "1280x720" passes, "1280x" and "1280x0" do not. A
    // refused text may already have changed `w` or `h`, which does no harm because the program
    // then stops with the usage text.
    auto size = [](const char* s, int& w, int& h) { return std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0; };
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value also checks that one follows, so a trailing "--frames"
        // falls through to the usage text. The size options look at the next argument first and
        // step over it once it has parsed.
        if (!std::strcmp(argv[i], "--headless")) headless = true;
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]), framesGiven = true;
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc && size(argv[i + 1], width, height)) ++i;
        else if (!std::strcmp(argv[i], "--resize") && i + 1 < argc && size(argv[i + 1], resizeW, resizeH)) ++i;
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) shot = argv[++i];
        else if (!std::strcmp(argv[i], "--tap") && i + 1 < argc) taps.push_back(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--headless] [--frames N] [--screenshot out.png] [--size WxH] [--resize WxH] "
                         "[--tap path]\n",
                         argv[0]);
            return 2;
        }
    }
    AppConfig cfg;
    cfg.headless = headless;
    cfg.title = "霜原白骑士 · 引擎演示";
    // Without --size, a headless run draws at 1920 x 1080 and a window opens at 1280 x 720.
    cfg.width = width > 0 ? width : (headless ? 1920 : 1280);
    cfg.height = height > 0 ? height : (headless ? 1080 : 720);
    App app(cfg);
    // The app reports a failed start through Ok() and Error(), so this check comes before the
    // first use of its root.
    if (!app.Ok()) {
        std::fprintf(stderr, "%s\n", app.Error().c_str());
        return 1;
    }
#ifdef FK_DEMO_WITH_MEDIA
    RegisterMediaComponents();
#endif
    Node* demo = LayoutLoader::InstantiateText(kLayout, &app.Root(), "demo layout");
    if (!demo) return 1;
    // Attached to the background node and not to the demo root, so the snow stays behind the
    // panels.
    demo->Find("Background")->AddComponent<Snowfall>();

    // The click and edit handlers below keep this raw pointer. The label belongs to the same tree
    // as the buttons and must live as long as they can fire.
    Text* status = demo->Find("ActionPanel/Status")->GetComponent<Text>();
    // Task rows from the row template.
    Node* content = demo->Find("TaskPanel/List/Content");
    Node* rowTmpl = content->Find("RowTemplate");
    const char* places[] = {"冰封前哨", "霜狼谷", "白雪古道", "寒铁要塞", "极光之门", "雪原王庭"};
    // Row 7 (i = 6) starts the six place names again with "冰封前哨" and shows a reward of 7 × 150 =
    // 1050.
    for (int i = 0; i < 20; ++i) {
        Node* row = rowTmpl->Instantiate(content);
        row->SetName("Row" + std::to_string(i));
        // The template is inactive, so its copy has to be switched on to show.
        row->SetActive(true);
        row->Find("Name")->GetComponent<Text>()->SetText("第" + std::to_string(i + 1) + "关 · " + places[i % 6]);
        row->Find("Reward")->GetComponent<Text>()->SetText("奖励：金币 ×" + std::to_string((i + 1) * 150));
        // `i` is captured by value: the handler runs long after the loop, when a reference to the
        // counter would dangle.
        row->Find("Go")->GetComponent<Button>()->onClick.AddListener([status, i] {
            status->SetText("前往第 " + std::to_string(i + 1) + " 关");
        });
    }
    // Bag cells from the cell template, coloured by quality.
    Node* grid = demo->Find("BagPanel/Grid");
    Node* cellTmpl = grid->Find("CellTemplate");
    const char* glyphs[] = {"剑", "盾", "药", "卷", "石", "书", "弓", "斧", "靴", "冠", "符", "晶"};
    // Colours are written as RRGGBBAA, here fully opaque. Twelve cells over six entries use each
    // colour twice.
    const std::uint32_t quality[] = {0x9AB0C6FF, 0x5FD068FF, 0x4FA8FFFF, 0xB070F0FF, 0xF5A623FF, 0xFF5A5AFF};
    for (int i = 0; i < 12; ++i) {
        Node* cell = cellTmpl->Instantiate(grid);
        cell->SetName("Cell" + std::to_string(i));
        cell->SetActive(true);
        cell->GetComponent<Shape>()->outlineColor = Color::FromRGBA(quality[i % 6]);
        cell->Find("Glyph")->GetComponent<Text>()->SetText(glyphs[i]);
        // Gives varied counts from 1 to 23 without a random source, so screenshots match between
        // runs. For i = 4, 28 % 23 + 1 gives "x6".
        cell->Find("Count")->GetComponent<Text>()->SetText("x" + std::to_string((i * 7) % 23 + 1));
        // Capturing `glyphs` by value copies the array of pointers into the handler. The
        // characters are string literals, so the pointers stay good.
        cell->GetComponent<Button>()->onClick.AddListener([status, i, glyphs] {
            status->SetText(std::string("选中了「") + glyphs[i] + "」");
        });
    }
    // Started on the same node that the routine holds by reference.
    grid->StartRoutine(Cooldowns(*grid));

    Node* guide = demo->Find("Guide");
    Node* battle = demo->Find("ActionPanel/Battle");
    demo->Find("ActionPanel/Summon")->GetComponent<Button>()->onClick.AddListener([status] {
        status->SetText("召唤成功：<color=#FFD070><b>SSR 霜原白骑士</b></color>");
    });
    // The guide is hidden and not destroyed, so the pointers to it held here and in the close
    // handler stay usable.
    battle->GetComponent<Button>()->onClick.AddListener([status, guide] {
        guide->SetActive(false);
        status->SetText("战斗开始！");
    });
    battle->StartRoutine(Breathe(*battle));
    auto* input = demo->Find("ActionPanel/Nickname")->GetComponent<InputField>();
    input->onEndEdit.AddListener([status](const std::string& s) { status->SetText("你好，" + s + "！"); });
    // Closing the guide has the same effect on it as pressing the battle button, but leaves the
    // status text alone.
    guide->SetCloseHandler([guide] { guide->SetActive(false); });

    // Spotlight on the battle button, the hint to its left.
    app.RunFrame();
    auto* spot = guide->GetComponent<SpotlightMask>();
    // The hole is taken from the button after the frame above has run, so it follows the finished
    // layout. The 12 is room left around the button.
    spot->SetHoleAround(*battle, 12.0f, SpotlightMask::Shape::Circle);
    Node* hint = guide->Find("Hint");
    Vec2 holeCenter = spot->hole.Center();
    // The shift of 560 is more than half the hint's width plus half the button's (260 + 180 =
    // 440), so the hint does not cover the button.
    hint->SetAnchoredPosition({holeCenter.x - 560.0f, holeCenter.y - 20.0f});

#ifdef FK_DEMO_WITH_MEDIA
    // This node is empty in the layout. It gets its picture here, in builds with the media module.
    Node* figure = demo->Find("Figure");
    auto* view = figure->AddComponent<AnimationView>();
    view->UseDefaultFigure();
    view->Play("attack", true);
    // Keeps the figure just before the guide among the siblings, so the mask still lies over it.
    // The index is cast to int before the subtraction, which keeps the arithmetic signed.
    figure->SetSiblingIndex(static_cast<int>(guide->SiblingIndex()) - 1);
#endif

    for (const std::string& path : taps) {
        // Taps wait in the input queue, so they take effect in the frames run below. A path that
        // cannot be tapped is reported and the run goes on, so the exit code does not show it.
        if (!app.TapPath(path)) std::fprintf(stderr, "nothing to tap at %s\n", path.c_str());
    }
    // --headless or --screenshot alone also bounds the run, with the default of 120 frames. A
    // plain start goes to the open-ended loop at the end.
    if (headless || framesGiven || !shot.empty()) {
        // A bounded run (headless, or a window for a set number of frames).
        if (resizeW > 0) {
            // The second part takes the remainder, so an odd count loses no frame: 7 frames run as
            // 3 before the resize and 4 after it. Testing the width is enough because both sizes
            // are accepted together.
            app.RunFrames(frames / 2);
            app.SetScreenSize(resizeW, resizeH);
            app.RunFrames(frames - frames / 2);
        } else {
            app.RunFrames(frames);
        }
        // Results go to standard output and errors to standard error, so a script can read them
        // apart.
        std::printf("screen %.0fx%.0f, canvas scale %.3f, renderer %s%s\n", app.ScreenSize().x,
                    app.ScreenSize().y, app.GetCanvas().ScaleFactor(), app.RendererName().c_str(),
                    app.VsyncActive() ? " with vsync" : "");
        // Saved after the last frame, so the picture includes the effects of the taps and the
        // resize. A failed save ends with code 1, which lets a script notice it.
        if (!shot.empty()) {
            if (!app.SaveScreenshot(shot)) return 1;
            std::printf("saved %s\n", shot.c_str());
        }
        return 0;
    }
    return app.Run();
}
