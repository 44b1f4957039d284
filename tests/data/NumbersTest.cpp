/*
 * Checks three value helpers: numbers written as text and read back, numbers held as scrambled
 * text, and a map that remembers insertion order. The text tests fix the accepted and produced
 * spellings, mostly through tables of cases. The scrambled-number tests set a value, look at the
 * stored text with EnCrypt and DeCrypt, and read the value again, falling back to the template
 * default when the text gives no number. The map tests mix inserts, assignments and erasures, then
 * check that positions and key lookups still agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "data/CommonFunctions.h"
#include "data/NumberText.h"
#include "data/OrderedMap.h"
#include "data/Scrambled.h"

namespace {

struct FloatTextCase {
    float value;
    const char* text;
};

TEST(NumberText, FloatsInGeneralFormWithSevenSignificantDigits) {
    // The rows straddle the switch to exponent form: 1234567 stays plain while 10000000 becomes
    // 1E+07, and 0.0001 stays plain while 0.00001 becomes 1E-05. An eighth digit is rounded away,
    // so 12345678 gives 1.234568E+07. Negative zero loses its sign.
    const FloatTextCase cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {0.01f, "0.01"},
        {-2.5f, "-2.5"},
        {1.0f / 6.0f, "0.1666667"},
        {1.0f / 3.0f, "0.3333333"},
        {123456.7f, "123456.7"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {10000000.0f, "1E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {0.000015f, "1.5E-05"},
        {3.14159265f, "3.141593"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbertext::FormatFloat(c.value), c.text) << c.text;
}

TEST(NumberText, FloatTextReadsBackForSevenDigitValues) {
    // Each value has at most seven significant digits, so its text loses nothing and exact float
    // equality is a fair check. 2.5e9f also takes the exponent form through the parser.
    for (const float v : {0.25f, 0.1f, 0.008f, 1.5f, -3.75f, 0.0123f, 99999.5f, 1.0e-5f, 2.5e9f}) {
        const auto back = numbertext::ParseFloat(numbertext::FormatFloat(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v) << numbertext::FormatFloat(v);
    }
}

struct IntParseCase {
    const char* text;
    std::optional<int> value;
};

TEST(NumberText, IntegersMustBeTheWholeText) {
    // Surrounding spaces and one sign are accepted; anything left over rejects the whole text.
    // 2147483648 is one above the largest 32-bit int and must give no value instead of wrapping.
    const IntParseCase cases[] = {
        {"0", 0},      {"-15", -15},         {"+7", 7},
        {" 42 ", 42},  {"2147483647", 2147483647},
        {"", std::nullopt}, {"12a", std::nullopt}, {"1.5", std::nullopt}, {"2147483648", std::nullopt},
        {"-", std::nullopt}, {"+-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(numbertext::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberText, FractionsUseThePoint) {
    EXPECT_EQ(numbertext::ParseFloat("0.5"), 0.5f);
    EXPECT_EQ(numbertext::ParseFloat("-1.25"), -1.25f);
    EXPECT_EQ(numbertext::ParseFloat("3"), 3.0f);
    EXPECT_EQ(numbertext::ParseFloat("1E+07"), 1.0e7f);
    // A comma must fail the parse outright, not yield the 0 in front of it.
    EXPECT_FALSE(numbertext::ParseFloat("0,5").has_value());
    EXPECT_FALSE(numbertext::ParseFloat("").has_value());
    EXPECT_FALSE(numbertext::ParseFloat("abc").has_value());
    EXPECT_EQ(numbertext::ParseDouble("0.16666667"), 0.16666667);
}

// Not-a-number and the infinities have exactly one spelling each, the one the game writes; the
// standard library's other spellings ("inf", "nan", "nan(...)") are not numbers in the game's texts.
TEST(NumberText, NonFiniteValuesOnlyInTheGamesOwnSpelling) {
    // NaN is unequal even to itself, so this needs isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*numbertext::ParseFloat("NaN")));
    EXPECT_EQ(numbertext::ParseFloat("Infinity"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(numbertext::ParseDouble("-Infinity"), -std::numeric_limits<double>::infinity());
    for (const char* text : {"inf", "-inf", "INF", "infinity", "nan", "nan(0x1)", "NAN", "+Infinity"}) {
        EXPECT_FALSE(numbertext::ParseFloat(text).has_value()) << text;
        EXPECT_FALSE(numbertext::ParseDouble(text).has_value()) << text;
    }
}

TEST(Scrambled, UnsetNumberReadsItsDefault) {
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((Scrambled<int>().get()), 0);
    EXPECT_EQ((Scrambled<int, 1>().get()), 1);
    EXPECT_EQ((Scrambled<int, -1>().get()), -1);
    EXPECT_EQ((Scrambled<float>().get()), 0.0f);
    EXPECT_TRUE((Scrambled<int, 1>().text().empty()));
}

TEST(Scrambled, ZeroIsStoredAsText) {
    // With a default of 1, reading 0 back proves that zero was stored and not mistaken for unset.
    Scrambled<int, 1> level;
    level.set(0);
    EXPECT_FALSE(level.text().empty());
    EXPECT_EQ(level.get(), 0);
}

TEST(Scrambled, TextIsTheScrambledDecimalForm) {
    const struct {
        int value;
        const char* plain;
    } cases[] = {{0, "0"}, {12, "12"}, {-3, "-3"}, {2147483647, "2147483647"}};
    for (const auto& c : cases) {
        Scrambled<int> n(c.value);
        EXPECT_EQ(n.text(), CommonFunctions::EnCrypt(c.plain));
        EXPECT_EQ(CommonFunctions::DeCrypt(n.text()), c.plain);
        EXPECT_EQ(n.get(), c.value);
    }
    Scrambled<float> rate(0.35f);
    EXPECT_EQ(CommonFunctions::DeCrypt(rate.text()), "0.35");
    EXPECT_EQ(rate.get(), 0.35f);
}

TEST(Scrambled, SavedTextReadsBack) {
    Scrambled<int> original(987);
    Scrambled<int> loaded;
    loaded.set_text(original.text());
    EXPECT_EQ(loaded.get(), 987);
    EXPECT_EQ(loaded, original);
}

TEST(Scrambled, DamagedTextReadsAsTheDefault) {
    // The first two texts are set without EnCrypt; the last two unscramble properly but hold no
    // whole number. The default of 1 tells the fallback apart from a plain zero.
    const std::string cases[] = {"12", "999999", CommonFunctions::EnCrypt("abc"), CommonFunctions::EnCrypt("1.5")};
    for (const auto& text : cases) {
        Scrambled<int, 1> level;
        level.set_text(text);
        EXPECT_EQ(level.get(), 1) << text;
    }
}

TEST(OrderedMap, IteratesInInsertionOrder) {
    OrderedMap<int, std::string> map;
    for (int key : {30, 10, 20, 5, 99, 1, 7, 8, 2, 60, 40, 11}) map.insert(key, std::to_string(key));
    std::vector<int> keys;
    for (const auto& [k, v] : map) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{30, 10, 20, 5, 99, 1, 7, 8, 2, 60, 40, 11}));
    ASSERT_NE(map.find(60), nullptr);
    EXPECT_EQ(*map.find(60), "60");
    EXPECT_EQ(map.find(61), nullptr);
    EXPECT_THROW(map.at(61), std::out_of_range);
}

TEST(OrderedMap, DuplicateInsertFailsAndAssignKeepsThePosition) {
    OrderedMap<int, int> map;
    EXPECT_TRUE(map.insert(3, 30));
    EXPECT_TRUE(map.insert(1, 10));
    EXPECT_FALSE(map.insert(3, 99));
    EXPECT_EQ(map.at(3), 30);
    // Key 3 was inserted first, so its new value must appear at entry 0, while the new key 7 goes
    // to the end, entry 2.
    map.insert_or_assign(3, 33);
    map[7] = 70;
    EXPECT_EQ(map.entry(0), (std::pair<int, int>{3, 33}));
    EXPECT_EQ(map.entry(2), (std::pair<int, int>{7, 70}));
    EXPECT_EQ(map.size(), 3u);
}

TEST(OrderedMap, EraseKeepsTheOrderAndTheLookupsOfTheRest) {
    for (const int count : {5, 40}) {  // both the small (linear) and the indexed form
        OrderedMap<int, int> map;
        for (int i = 0; i < count; ++i) map.insert(i * 3, i);
        EXPECT_TRUE(map.erase(3));
        EXPECT_FALSE(map.erase(3));
        EXPECT_EQ(map.size(), static_cast<std::size_t>(count - 1));
        EXPECT_EQ(map.entry(1).first, 6);
        // Each key from 6 up has moved one position forward, so a lookup still using old positions
        // would return a neighbour's value or miss the last key.
        for (int i = 2; i < count; ++i) {
            ASSERT_NE(map.find(i * 3), nullptr) << i;
            EXPECT_EQ(*map.find(i * 3), i);
        }
    }
}

}  // namespace
