// Every hub and summon screen at 16:9, 21:9 and 4:3: each text fits its box (no cut Chinese text) and
// every button lies on the screen. With FK_SHOTS_DIR set, each state is also saved as a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "HubFixture.h"
#include "data/GameDatas.h"
#include "engine/Node.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "player/PlayerDatas.h"
#include "rules/GameCore.h"

namespace {

using hubtest::Game;

// One window shape; the name becomes part of the test name and of the screenshot names.
struct Size {
    const char* name;
    int width, height;
};
// GoogleTest finds this by argument lookup and prints the shape's name in its messages instead of
// the raw bytes.
void PrintTo(const Size& size, std::ostream* out) { *out << size.name; }

// What is wrong with the shown part of a screen: texts wider (one line) or taller (wrapped) than their
// box, buttons outside the canvas.
std::vector<std::string> Problems(const engine::Node& node, const engine::Rect& canvas) {
    std::vector<std::string> out;
    // A hidden node ends the walk for everything below it, so closed parts of a screen are not
    // judged.
    if (!node.ActiveInHierarchy()) return out;
    if (const auto* text = node.GetComponent<engine::Text>(); text != nullptr && !text->GetText().empty()) {
        const engine::Vec2 size = node.Size();
        // A single-line text is judged by width and a wrapped one by height. One unit is allowed
        // for rounding: 200.8 wide in a box of 200 passes, 201.5 is reported.
        if (!text->wrap && text->PreferredWidth() > size.x + 1.0f) {
            out.push_back(node.Path() + ": \"" + text->GetText() + "\" is " + std::to_string(text->PreferredWidth()) +
                          " wide in " + std::to_string(size.x));
        }
        if (text->wrap && text->PreferredHeight() > size.y + 1.0f) {
            out.push_back(node.Path() + ": \"" + text->GetText() + "\" is " + std::to_string(text->PreferredHeight()) +
                          " tall in " + std::to_string(size.y));
        }
    }
    if (node.GetComponent<engine::Button>() != nullptr) {
        const engine::Rect r = node.WorldRect();
        // Half a unit of slack on each side: on a canvas from 0 to 1920, a button that ends at
        // 1920.4 passes and one that ends at 1921 is reported.
        if (r.x < canvas.x - 0.5f || r.y < canvas.y - 0.5f || r.x + r.w > canvas.x + canvas.w + 0.5f ||
            r.y + r.h > canvas.y + canvas.h + 0.5f) {
            out.push_back(node.Path() + ": button off the screen");
        }
    }
    for (const auto& child : node.Children()) {
        auto more = Problems(*child, canvas);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// Where a text's glyphs lie (world units): its preferred size inside its box, placed by its alignment.
engine::Rect InkRect(const engine::Node& node, const engine::Text& text) {
    const engine::Rect box = node.WorldRect();
    // Text measures are in the node's own units and the box in world units, so this ratio converts
    // them: a node 200 wide that covers 100 in the world turns a text width of 80 into 40. A node
    // without size keeps a factor of 1.
    const float sx = node.Size().x > 0 ? box.w / node.Size().x : 1.0f;
    const float sy = node.Size().y > 0 ? box.h / node.Size().y : 1.0f;
    // Cut to the box, so a text that is too long is reported once by Problems and not again as an
    // overlap with its neighbour.
    const float w = std::min(box.w, text.PreferredWidth() * sx);
    const float h = std::min(box.h, text.PreferredHeight() * sy);
    // The alignment counts along three rows of three: 5 gives column 2 and row 1, which is right
    // and middle.
    const int align = static_cast<int>(text.alignment);
    const int column = align % 3;  // 0 left, 1 centre, 2 right
    const int row = align / 3;     // 0 upper, 1 middle, 2 lower
    const float x = column == 0 ? box.x : column == 1 ? box.x + (box.w - w) / 2 : box.x + box.w - w;
    // In a box with any height the inner comparison is true, so upper text starts at box.y and
    // lower text ends at the box's far edge. A box at 100, 60 tall, with 20 of text gives 100 for
    // upper, 120 for middle and 140 for lower.
    const float y = row == 1 ? box.y + (box.h - h) / 2 : (row == 0) == (box.y < box.y + box.h) ? box.y : box.y + box.h - h;
    return {x, y, w, h};
}

std::optional<engine::Rect> Intersect(const engine::Rect& a, const engine::Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that only touch do not intersect: 0 to 10 and 10 to 20 give nothing.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return engine::Rect{x0, y0, x1 - x0, y1 - y0};
}

// The visible texts (inside every clipping list or mask above them), with their visible ink.
void CollectTexts(const engine::Node& node, const engine::Rect& clip,
                  std::vector<std::pair<const engine::Node*, engine::Rect>>& out) {
    if (!node.ActiveInHierarchy()) return;
    engine::Rect inner = clip;
    if (node.GetComponent<engine::ScrollList>() != nullptr || node.GetComponent<engine::Mask>() != nullptr) {
        // The clip only ever shrinks on the way down, so a list inside a mask shows just what both
        // let through. With nothing left, the whole branch is skipped.
        const auto cut = Intersect(clip, node.WorldRect());
        if (!cut) return;
        inner = *cut;
    }
    if (const auto* text = node.GetComponent<engine::Text>(); text != nullptr && !text->GetText().empty()) {
        // Only the visible part of the glyphs is kept, so rows scrolled out of a list cannot
        // collide with texts beside it. The stored node pointers are good only while the tree
        // stays unchanged.
        if (const auto ink = Intersect(inner, InkRect(node, *text))) out.emplace_back(&node, *ink);
    }
    for (const auto& child : node.Children()) CollectTexts(*child, inner, out);
}

// Texts of one screen whose glyphs overlap.
std::vector<std::string> Overlaps(const engine::Node& screen) {
    std::vector<std::pair<const engine::Node*, engine::Rect>> texts;
    CollectTexts(screen, screen.WorldRect(), texts);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Starting after i compares each pair once and no text with itself.
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const engine::Rect& a = texts[i].second;
            const engine::Rect& b = texts[j].second;
            const float ox = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
            const float oy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
            // The overlap is negative when two texts lie apart. Both directions must exceed 2
            // units, so lines that brush by 1.5 are let through.
            if (ox > 2.0f && oy > 2.0f) out.push_back(texts[i].first->Path() + " overlaps " + texts[j].first->Path());
        }
    }
    return out;
}

// The game is a local of each test, as each picks its own starting size; it is therefore destroyed
// before the server and the save folder here.
class LayoutTest : public ::testing::TestWithParam<Size> {
protected:
    hubtest::Server server;
    fktest::TempDir save{"fk_hub_layout_"};

    void Check(Game& game, const std::string& state) {
        // Lets the last change reach the layout before anything is measured.
        game.Frame();
        const engine::Rect canvas = game.App().Root().WorldRect();
        // Goes through every open screen, so one still shown under a window is checked again.
        // Texts are compared within one screen only, since a window may well cover the texts
        // beneath it.
        for (const std::string& name : game.Screens().OpenNames()) {
            engine::Screen* screen = game.Screens().Find(name);
            if (screen == nullptr || !screen->GetNode().ActiveInHierarchy()) continue;
            // ADD_FAILURE does not stop the test, so one run lists all the problems of all states.
            for (const std::string& p : Problems(screen->GetNode(), canvas)) ADD_FAILURE() << state << ": " << p;
            for (const std::string& p : Overlaps(screen->GetNode())) ADD_FAILURE() << state << ": " << p;
        }
        EXPECT_TRUE(game.Screenshot(std::string(GetParam().name) + "_" + state)) << state;
    }
};

TEST_P(LayoutTest, HubAndSummonScreensFitTheScreen) {
    // More players than the lists hold, so the ranking is measured with full lists.
    server.SeedPlayers(120);
    Game game(save.Path(), server.Base(), {GetParam().width, GetParam().height, {}});
    ASSERT_TRUE(game.StartToHub());

    // The hub with every dot the player state can light.
    GameCore::AddPlayerItem(GameDatas::goldItemId, 123456);
    GameCore::ChangePlayerTalentPoint(12);
    PlayerDatas::playerTaskData->taskStatuss.insert_or_assign(1, enTaskStatus::Reach);
    PlayerDatas::playerShopData->shopIsPrompts.insert_or_assign(enShopType::RareShop, true);
    PlayerDatas::playerDungonsDatas.begin()->second.enableCount = 1;
    PlayerDatas::playerCallHeroData->isCallTenEnable = true;
    game.Frames(2);
    Check(game, "hub");

    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/SettingsButton"));
    // Leaves sound off and music on, so both pictures of a switch are in the checked state.
    ASSERT_TRUE(game.Tap("SetUpPanel/Window/SoundButton"));
    Check(game, "settings");
    ASSERT_TRUE(game.Tap("SetUpPanel/Window/CloseButton"));

    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/WechatButton"));
    ASSERT_EQ(game.Top(), "SupportPanel");
    // Half of a 32-character code, with no tap on the commit button, so the panel stays open with
    // text in its field.
    ASSERT_TRUE(game.Type("SupportPanel/Window/InputField", "0F3A6C9E12B45D78"));
    Check(game, "support");
    ASSERT_TRUE(game.Tap("SupportPanel/Window/CloseButton"));

    ASSERT_TRUE(game.Tap("StartGamePanel/TopBar/Buttons/RankingButton"));
    ASSERT_TRUE(game.Settle());
    ASSERT_EQ(game.Top(), "RankingPanel");
    Check(game, "ranking");
    ASSERT_TRUE(game.Tap("RankingPanel/BackButton"));

    ASSERT_TRUE(game.Tap("StartGamePanel/Nav/CallHeroButton"));
    ASSERT_EQ(game.Top(), "CallHeroPanel");
    Check(game, "summon");
    ASSERT_TRUE(game.Tap("CallHeroPanel/One/CallButton"));
    // Lets the animation get under way before it is measured; the tap on its background then leads
    // to the result screen.
    game.Frames(40);
    Check(game, "animation");
    ASSERT_TRUE(game.Tap("PreCallHeroAnimation/Bk"));
    ASSERT_EQ(game.Top(), "CallOneHeroSucessPanle");
    game.Frames(20);
    Check(game, "one");
    ASSERT_TRUE(game.Tap("CallOneHeroSucessPanle/Window/BackButton"));

    ASSERT_TRUE(game.Tap("CallHeroPanel/Ten/CallButton"));
    // Goes straight on to the result, as the animation was already checked with the single summon.
    ASSERT_TRUE(game.Tap("PreCallHeroAnimation/Bk"));
    ASSERT_EQ(game.Top(), "CallTenHeroSucessPanle");
    Check(game, "ten");
    ASSERT_TRUE(game.Tap("CallTenHeroSucessPanle/Window/BackButton"));

    ASSERT_TRUE(game.Tap("CallHeroPanel/HelpButton"));
    ASSERT_EQ(game.Top(), "CallHeroHelpPanel");
    Check(game, "help");
}

// The screens are built at 1280 x 720 and the size changes while they are open, so they have to be
// laid out anew and not just built right. For 16x9 only the scale changes, by 1.5; the other two
// also change shape.
TEST_P(LayoutTest, AWindowResizedToThisShapeRefitsTheOpenScreens) {
    Game game(save.Path(), server.Base(), {1280, 720, {}});
    ASSERT_TRUE(game.StartToHub());
    ASSERT_TRUE(game.Tap("StartGamePanel/Nav/CallHeroButton"));
    ASSERT_TRUE(game.Tap("CallHeroPanel/HelpButton"));
    game.App().SetScreenSize(GetParam().width, GetParam().height);
    game.Frames(3);
    Check(game, "resized_help");
    ASSERT_TRUE(game.Tap("CallHeroHelpPanel/Window/CloseButton"));
    ASSERT_TRUE(game.Tap("CallHeroPanel/BackButton"));
    ASSERT_EQ(game.Top(), "StartGamePanel");
    // The hub lay under two other screens during the resize and must have been refitted as well.
    Check(game, "resized_hub");
}

// Runs both tests once per shape, all 1080 high: 2520 / 1080 is 21:9 and 1440 / 1080 is 4:3. The
// names end in s16x9 and the like, using only letters and digits as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest,
                         ::testing::Values(Size{"16x9", 1920, 1080}, Size{"21x9", 2520, 1080}, Size{"4x3", 1440, 1080}),
                         [](const auto& info) { return std::string("s") + info.param.name; });

}  // namespace
