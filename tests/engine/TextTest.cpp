#include <gtest/gtest.h>

#include "TestApp.h"
#include "engine/Layout.h"
#include "engine/widgets/RichText.h"
#include "engine/widgets/Text.h"

using namespace engine;
using enginetest::AppTest;

TEST(RichTextTest, ParsesColourAndBoldRuns) {
    const Color base = Color::White();
    const Color gold = Color::FromRGBA(0xDFBB91FF);
    struct Case {
        const char* text;
        std::vector<TextRun> expect;
    };
    const Case cases[] = {
        {"plain", {{"plain", base, false}}},
        {"攻击 <color=#DFBB91ff><b>+25%</b></color> 持续",
         {{"攻击 ", base, false}, {"+25%", gold, true}, {" 持续", base, false}}},
        {"<color=#FF0000>红<color=#00FF0080>绿</color>红</color>",
         {{"红", {1, 0, 0, 1}, false}, {"绿", Color::FromRGBA(0x00FF0080), false}, {"红", {1, 0, 0, 1}, false}}},
        // unknown and malformed tags stay as text; stray closers too
        {"a<x>b</b>c<color=#12>d", {{"a<x>b</b>c<color=#12>d", base, false}}},
        {"5 < 6 > 4", {{"5 < 6 > 4", base, false}}},
        {"<b>粗</b><b>体</b>", {{"粗体", base, true}}},
        {"<color=red>r</color><size=40>s</size><i>i</i>", {{"r", {1, 0, 0, 1}, false}, {"si", base, false}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRichText(c.text, base, false), c.expect) << c.text;
    }
    EXPECT_EQ(StripRichText("<color=#DFBB91ff><b>10s</b></color>后"), "10s后");
}

TEST(RichTextTest, Utf8Helpers) {
    EXPECT_EQ(Utf8Length("霜原白骑士abc"), 8u);
    EXPECT_EQ(Utf8Prefix("霜原白骑士", 2), "霜原");
    std::string s = "a霜";
    Utf8PopBack(s);
    EXPECT_EQ(s, "a");
    // A sequence cut short by the end is one malformed character (as text/Utf8.h reads it everywhere)
    // and is never read past the end.
    EXPECT_EQ(Utf8Length(std::string("\xE9\x9C", 2)), 1u);
}

TEST(ColorTest, HexColours) {
    struct Case {
        const char* text;
        bool ok;
        Color expect;
    };
    const Case cases[] = {{"#FFFFFF", true, {1, 1, 1, 1}},     {"#00000000", true, {0, 0, 0, 0}},
                          {"ff0000", true, {1, 0, 0, 1}},      {"#GG0000", false, {}},
                          {"#12345", false, {}},               {"", false, {}}};
    for (const Case& c : cases) {
        Color got;
        EXPECT_EQ(ParseHexColor(c.text, got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.expect) << c.text;
        }
    }
}

TEST_F(AppTest, TextMeasuresAndWrapsAndIsRenderedOnlyWhenChanged) {
    Node* n = Root().CreateChild("Label");
    n->SetSizeDelta({200, 100});
    auto* t = n->AddComponent<Text>();
    t->fontSize = 20;
    t->SetText("霜原");
    float w2 = t->PreferredWidth();
    EXPECT_NEAR(w2, 40.0f, 2.0f);  // CJK glyphs are one em wide
    t->SetText("霜原白骑士");
    EXPECT_NEAR(t->PreferredWidth(), w2 * 2.5f, 2.0f);
    float oneLine = t->PreferredHeight();
    t->SetText("霜原白骑士霜原白骑士霜原白骑士");  // 300 wide: wraps into 2 lines at 200
    float twoLines = t->PreferredHeight();
    EXPECT_GT(twoLines, oneLine * 1.6f);
    t->SetText("第一行\r\n第二行\n第三行");
    EXPECT_GT(t->PreferredHeight(), oneLine * 2.5f);
    // Rich tags take no room.
    t->SetText("<color=#FF0000>霜原</color>");
    EXPECT_NEAR(t->PreferredWidth(), w2, 0.5f);

    app->Draw();
    int built = t->RebuildCount();
    app->Draw();
    app->Draw();
    EXPECT_EQ(t->RebuildCount(), built);
    t->SetText("<color=#FF0000>霜原</color>");  // same text: nothing to do
    app->Draw();
    EXPECT_EQ(t->RebuildCount(), built);
    t->color = Color(0, 1, 0, 1);
    app->Draw();
    EXPECT_EQ(t->RebuildCount(), built + 1);
    t->color.a = 0.5f;  // alpha is applied when drawing
    app->Draw();
    EXPECT_EQ(t->RebuildCount(), built + 1);
}

// Chinese line breaking: closing punctuation never opens a line, opening punctuation never ends one.
TEST_F(AppTest, WrappedLinesKeepPunctuationWithItsWord) {
    Node* n = Root().CreateChild("Label");
    n->SetSizeDelta({200, 100});  // ten 20-px characters a line
    auto* t = n->AddComponent<Text>();
    t->fontSize = 20;
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"一二三四五六七八九十十一", {"一二三四五六七八九十", "十一"}},    // plain: ten a line
        {"一二三四五六七八九十、十一", {"一二三四五六七八九", "十、十一"}},  // "、" would open line 2
        {"一二三四五六七八九十。", {"一二三四五六七八九", "十。"}},
        {"一二三四五六七八九《霜原》", {"一二三四五六七八九", "《霜原》"}},  // "《" would end line 1
    };
    for (const Case& c : cases) {
        t->SetText(c.text);
        EXPECT_EQ(t->WrappedLines(), c.lines) << c.text;
    }
}
