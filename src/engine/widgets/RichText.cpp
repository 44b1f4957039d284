/*
 * Turns text with simple style tags into runs of one colour and weight, and supplies the UTF-8
 * helpers used for cutting and deleting by character. ParseRichText scans once, gathering plain
 * bytes until a recognised tag changes the style, then closes the run and goes on in the new
 * style. Tags it doesn't recognise stay in the text as written, and StripRichText relies on the
 * same parse, so it keeps them too.
 */
#include "engine/widgets/RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/Layout.h"

#include "text/Utf8.h"

namespace engine {

char32_t Utf8Next(std::string_view s, std::size_t& i) { return text::DecodeUtf8(s, i); }

void Utf8Append(std::string& out, char32_t cp) { text::AppendUtf8(out, cp); }

std::size_t Utf8Length(std::string_view s) { return text::Utf8Length(s); }

std::string Utf8Prefix(std::string_view s, std::size_t count) {
    std::size_t i = 0;
    // Stops at the end of the string as well, so a count beyond the length returns the whole text.
    for (std::size_t n = 0; n < count && i < s.size(); ++n) Utf8Next(s, i);
    return std::string(s.substr(0, i));
}

void Utf8PopBack(std::string& s) {
    if (s.empty()) return;
    // Continuation bytes have the form 10xxxxxx, so stepping back over them finds the lead byte.
    // For a three-byte character, i moves back two places and all three bytes are erased.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

namespace {

bool NamedColor(std::string_view name, Color& out) {
    struct N {
        const char* n;
        Color c;
    };
    static const N names[] = {{"red", {1, 0, 0, 1}},      {"green", {0, 0.5f, 0, 1}}, {"blue", {0, 0, 1, 1}},
                              {"white", {1, 1, 1, 1}},    {"black", {0, 0, 0, 1}},    {"yellow", {1, 0.92f, 0.016f, 1}},
                              {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}};
    for (auto& n : names) {
        if (name == n.n) {
            out = n.c;
            return true;
        }
    }
    return false;
}

// Style state during a parse. Colours form a stack, so closing an inner colour returns to the one
// around it and then to the base; bold is a depth count, so nested bold tags need as many closers.
struct Parser {
    std::vector<TextRun> runs;
    std::vector<Color> colors;
    int boldDepth = 0;
    bool baseBold = false;
    std::string pending;

    Color Current(Color base) const { return colors.empty() ? base : colors.back(); }
    bool Bold() const { return baseBold || boldDepth > 0; }
};

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, bool baseBold) {
    Parser p;
    p.baseBold = baseBold;
    std::string cur;
    Color curColor = baseColor;
    bool curBold = baseBold;
    auto flush = [&]() {
        if (cur.empty()) return;
        // Text in the same style as the last run joins it: "a<b></b>c" gives a single run "ac".
        if (!p.runs.empty() && p.runs.back().color == curColor && p.runs.back().bold == curBold) {
            p.runs.back().text += cur;
        } else {
            p.runs.push_back({cur, curColor, curBold});
        }
        cur.clear();
    };
    auto restyle = [&]() {
        Color c = p.Current(baseColor);
        bool b = p.Bold();
        if (!(c == curColor) || b != curBold) {
            // Must come before the new style is stored, because flush labels the gathered text
            // with curColor and curBold.
            flush();
            curColor = c;
            curBold = b;
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            std::size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool handled = true;
                if (tag == "b") ++p.boldDepth;
                else if (tag == "/b") {
                    // A closer with nothing open is left visible as text.
                    if (p.boldDepth > 0) --p.boldDepth;
                    else handled = false;
                } else if (tag == "i" || tag == "/i" || tag == "/size") {
                } else if (tag.starts_with("size=")) {
                    std::string_view v = tag.substr(5);
                    // A size tag with a whole number is swallowed without effect; one with an
                    // empty or non-digit value is shown as text.
                    handled = !v.empty() && std::all_of(v.begin(), v.end(), [](char ch) {
                        return std::isdigit(static_cast<unsigned char>(ch));
                    });
                } else if (tag.starts_with("color=")) {
                    std::string_view v = tag.substr(6);
                    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
                        v = v.substr(1, v.size() - 2);
                    }
                    Color c;
                    if ((!v.empty() && v[0] == '#' && ParseHexColor(v, c)) || NamedColor(v, c)) {
                        p.colors.push_back(c);
                    } else {
                        handled = false;
                    }
                } else if (tag == "/color") {
                    if (!p.colors.empty()) p.colors.pop_back();
                    else handled = false;
                } else {
                    handled = false;
                }
                if (handled) {
                    restyle();
                    i = close + 1;
                    continue;
                }
            }
        }
        // Only one byte is taken after a rejected tag, so a valid tag inside it is still found:
        // "<<b>x" gives "<" followed by a bold "x".
        cur.push_back(text[i]);
        ++i;
    }
    flush();
    return p.runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    for (auto& r : ParseRichText(text, Color::White(), false)) out += r.text;
    return out;
}

}  // namespace engine
