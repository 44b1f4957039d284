// One table of well-formed, malformed and mixed UTF-8, read by the text module and by everything built
// on it: the rich-text helpers, the data layer's sanitising, and the banned-word rule of the game and
// of the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/GameDatas.h"
#include "engine/widgets/RichText.h"
#include "rules/GameCore.h"
#include "server/BannedWords.h"
#include "text/BannedWordMatcher.h"
#include "text/Utf8.h"

namespace {

// Short alias so the expected lists below stay readable. The "replacement itself" row shows its
// bytes, EF BF BD.
constexpr char32_t R = text::kReplacement;

// `valid` is kept apart from `characters` because an R in the list does not prove bad input: the
// bytes EF BF BD are well-formed and also decode to R.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> characters;
    bool valid;
};

// The rows fix how many R a bad sequence gives: E0 80 80 gives one for three bytes, but C0 80
// gives two. A character that cuts a sequence short is kept, so E9 9C 'a' gives R, 'a'. Literals
// are split after some escapes because "\x80b" would read the b as another hex digit.
std::vector<Utf8Case> Utf8Cases() {
    return {
        {"empty", "", {}, true},
        {"ascii", "ab", {U'a', U'b'}, true},
        {"chinese", "霜原", {U'霜', U'原'}, true},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
        {"replacement itself", "\xEF\xBF\xBD", {R}, true},
        {"stray continuation",
         "a\x80"
         "b",
         {U'a', R, U'b'},
         false},
        {"bad lead",
         "\xFF"
         "a",
         {R, U'a'},
         false},
        {"cut by the end", "a\xE9\x9C", {U'a', R}, false},
        {"cut by a new character",
         "\xE9\x9C"
         "a",
         {R, U'a'},
         false},
        {"cut before a chinese one", "\xE9霜", {R, U'霜'}, false},
        {"overlong two bytes", "\xC0\x80", {R, R}, false},
        {"overlong three bytes", "\xE0\x80\x80", {R}, false},
        {"surrogate", "\xED\xA0\x80", {R}, false},
        {"above the last code point", "\xF4\x90\x80\x80", {R}, false},
        {"mixed", "名\xFF字\xE5", {U'名', R, U'字', R}, false},
    };
}

TEST(Utf8Test, EveryReaderAgreesOnTheTable) {
    for (const Utf8Case& c : Utf8Cases()) {
        EXPECT_EQ(text::Utf8Characters(c.bytes), c.characters) << c.name;
        EXPECT_EQ(text::IsValidUtf8(c.bytes), c.valid) << c.name;
        EXPECT_EQ(text::Utf8Length(c.bytes), c.characters.size()) << c.name;
        EXPECT_EQ(engine::Utf8Length(c.bytes), c.characters.size()) << c.name;
        // Unqualified, this is the server's own reader and not the one in `text`.
        EXPECT_EQ(Utf8Characters(c.bytes), c.characters) << c.name << " (server)";
        // Sanitised text is the characters written back; well-formed text comes back unchanged.
        std::string written;
        // For 'a', 80, 'b' this builds 'a', EF BF BD, 'b': five bytes from three.
        for (char32_t cp : c.characters) text::AppendUtf8(written, cp);
        EXPECT_EQ(text::SanitiseUtf8(c.bytes), written) << c.name;
        if (c.valid) {
            EXPECT_EQ(written, c.bytes) << c.name;
        }
        EXPECT_TRUE(text::IsValidUtf8(text::SanitiseUtf8(c.bytes))) << c.name;
    }
}

// D800 is a surrogate and 110000 is one past the last code point, 10FFFF. Each is written as the
// three replacement bytes, so `out` ends with six.
TEST(Utf8Test, WritingRefusesWhatIsNotACharacter) {
    std::string out;
    text::AppendUtf8(out, 0xD800);
    text::AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

struct BannedCase {
    const char* name;
    std::string text;
    std::string found;  // the word found, "" for none
};

// The words in table order; "坏蛋" is found when both characters occur anywhere.
const std::vector<std::string> kWords = {"坏蛋", "笨", "ab"};

// "笨坏蛋" contains two listed words and gives "坏蛋", which stands first in the table although "笨"
// comes first in the text.
std::vector<BannedCase> BannedCases() {
    return {
        {"clean", "霜原白骑士", ""},
        {"whole word", "大坏蛋", "坏蛋"},
        {"scattered, any order", "蛋糕很坏", "坏蛋"},
        {"one character of two", "坏人", ""},
        {"single character word", "笨笨", "笨"},
        {"first word in table order", "笨坏蛋", "坏蛋"},
        {"ascii word split up", "b-a", "ab"},
        {"malformed bytes between", "坏\xFF蛋", "坏蛋"},
        {"malformed byte alone", "\xE5\xFF", ""},
        {"empty text", "", ""},
    };
}

TEST(BannedWordTest, GameAndServerApplyTheSameRule) {
    text::BannedWordMatcher matcher;
    std::string table;
    for (const std::string& w : kWords) {
        matcher.AddWord(w);
        // The comma also follows the last word, giving "坏蛋,笨,ab,".
        table += w + ",";
    }
    matcher.AddWord("");  // ignored
    const BannedWords server = BannedWords::FromTableText(table);
    // The game's rule reads this shared static list, so it is filled before the loop and cleared
    // after it, or later tests in the process would see these words.
    GameDatas::pingBiCiList = kWords;
    for (const BannedCase& c : BannedCases()) {
        EXPECT_EQ(matcher.FindIn(c.text), c.found) << c.name;
        EXPECT_EQ(GameCore::GetPingBiCi(c.text), c.found) << c.name << " (game)";
        EXPECT_EQ(server.FindIn(c.text), c.found) << c.name << " (server)";
    }
    GameDatas::pingBiCiList.clear();
}

}  // namespace

#include "net/WebDateTime.h"
#include "player/DateTime.h"
#include "text/Digits.h"

namespace {

// The digit reader under both date-time readers: each text is read the same way by both.
TEST(DigitsTest, BothDateTimeReadersShareTheDigitRule) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The refused rows cover a one-digit second, a space for the T, a letter, a sign and a
    // non-ASCII byte in digit places. 2026 is not a leap year, so its 29 February fails while that
    // of 2024 passes.
    const Case cases[] = {
        {"2026-12-24T19:30:05", true},
        {"2026-12-24T19:30:5", false},
        {"2026-12-24 19:30:05", false},
        {"2026-1a-24T19:30:05", false},
        {"+026-12-24T19:30:05", false},
        {"2026-12-24T19:30:0\xEF", false},
        {"", false},
        {"2026-02-29T00:00:00", false},
        {"2024-02-29T23:59:59", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTime::ParseIso(c.text).has_value(), c.ok) << c.text;
        EXPECT_EQ(ParseWebDateTime(c.text).has_value(), c.ok) << c.text;
    }
    int v = -1;
    // Two digits from index 1 would need index 2, past the end of "12".
    EXPECT_FALSE(text::ReadDigits("12", 1, 2, v));
    EXPECT_FALSE(text::ReadDigits("12", 5, 1, v)) << "a start past the end is refused";
    // Leading zeros do not mean octal: 0042 gives 42, not 34.
    EXPECT_TRUE(text::ReadDigits("x0042", 1, 4, v));
    EXPECT_EQ(v, 42);
}

}  // namespace
