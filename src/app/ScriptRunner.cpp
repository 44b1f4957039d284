/*
 * Plays a text script of player actions against the app. Loading turns the text into numbered
 * lines and rejects unknown command names up front. Running takes those lines in order: one
 * dispatcher checks a line's arguments, acts through the app and fills in a reason when it fails,
 * so a bad argument shows up only when its line is reached. Waiting commands run the game's frames
 * themselves from inside the script. A load must come before a run, as a run with no lines
 * succeeds at once.
 */
#include "app/ScriptRunner.h"

#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <chrono>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/widgets/Text.h"

namespace {

constexpr int kDefaultWaitFrames = 600;
// 1048576 bytes; a script of exactly this size is still accepted.
constexpr std::size_t kMaxScriptBytes = 1 << 20;
// The wait-real error text spells this limit out as 120, so change both together.
constexpr float kMaxRealWaitSeconds = 120;

// Load checks names against this set and RunLine has a branch for each, so a new command has to be
// added in both places.
const std::set<std::string>& Commands() {
    static const std::set<std::string> commands{"tap",    "drag",       "hold", "type", "key", "wait", "wait-real",
                                                "wait-until", "expect", "open", "screenshot", "size", "log"};
    return commands;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole text must be a number: "12x" and values too large for an int give false. out may
// already be overwritten then ("12x" leaves 12), so callers drop the line on false.
bool ParseInt(const std::string& text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "nan" and "inf". Callers test !(seconds >= 0) rather than seconds < 0
// because a NaN fails every comparison and would slip through the second form.
bool ParseFloat(const std::string& text, float& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// One frame of a wait: headless a fixed step; in a window a frame paced like the game's own loop, so
// frame counts in a script mean about the same time in a window as headless.
void WaitFrame(engine::App& app) {
    if (app.Config().headless) {
        app.RunFrame();
    } else {
        app.RunPacedFrame();
    }
}

// Frames for a span of the device's own time, at about the game's frame rate even headless: for what
// runs on real time rather than on frames (the sponsor video, the device clock's checks).
void WaitRealSeconds(engine::App& app, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end && !app.QuitRequested()) {
        // One sixtieth of a second after this frame began. The headless sleep stops at the earlier
        // of this and the end, so the last sleep does not run past the requested span.
        const auto next = Clock::now() + std::chrono::microseconds(16667);
        WaitFrame(app);
        if (app.Config().headless) std::this_thread::sleep_until(std::min(next, end));
    }
}

// A node that is still found but already marked destroyed, or that sits under an inactive parent,
// counts as hidden, just like a missing one.
bool Shown(engine::App& app, const std::string& path) {
    engine::Node* n = app.FindPath(path);
    return n != nullptr && !n->IsDestroyed() && n->ActiveInHierarchy();
}

// "PATH = VALUE": the path and the expected text (which may contain spaces, or be empty).
bool SplitTextCheck(const std::string& rest, std::string& path, std::string& value) {
    // The first " = " splits, so the value may hold more of them: "A = B = C" gives path "A" and
    // value "B = C".
    const auto eq = rest.find(" = ");
    if (eq == std::string::npos) {
        // An empty expected text ends up here. Load strips trailing blanks, so "expect text A/B =
        // " arrives as "A/B =", which no longer contains " = ".
        if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, " =") == 0) {
            path = rest.substr(0, rest.size() - 2);
            value.clear();
            return !path.empty();
        }
        return false;
    }
    path = rest.substr(0, eq);
    value = rest.substr(eq + 3);
    return !path.empty();
}

// found tells a Text that shows nothing from a path with no node or no Text; both return an empty
// string.
std::string TextAt(engine::App& app, const std::string& path, bool& found) {
    engine::Node* n = app.FindPath(path);
    auto* t = n != nullptr ? n->GetComponent<engine::Text>() : nullptr;
    found = t != nullptr;
    return t != nullptr ? t->GetText() : std::string();
}

int KeyCode(const std::string& name) {
    if (name == "escape" || name == "esc") return SDLK_ESCAPE;
    if (name == "enter" || name == "return") return SDLK_RETURN;
    // SDL's own name for this key, "AC Back", has a space, and the key command passes on just the
    // first word, so it needs an alias.
    if (name == "back") return SDLK_AC_BACK;
    if (name == "tab") return SDLK_TAB;
    if (name == "backspace") return SDLK_BACKSPACE;
    if (name == "space") return SDLK_SPACE;
    return SDL_GetKeyFromName(name.c_str());
}

}  // namespace

bool ScriptRunner::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read the script " + path;
        return false;
    }
    std::string text;
    // Asks for one byte more than the limit: if that byte arrives the file is too large, and an
    // oversized file is never read whole.
    text.resize(kMaxScriptBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
        if (error) *error = "the script " + path + " is larger than 1 MiB";
        return false;
    }
    return Load(text, path, error);
}

bool ScriptRunner::Load(const std::string& text, const std::string& sourceName, std::string* error) {
    lines_.clear();
    source_ = sourceName;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Skipped lines are counted too, so reported numbers match what an editor shows.
        ++number;
        // The file is opened in binary mode, so lines with Windows endings keep a '\r' that would
        // otherwise stick to the last argument.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const auto first = raw.find_first_not_of(" \t");
        // '#' starts a comment only as the first non-blank character; later in a line it is
        // ordinary text.
        if (first == std::string::npos || raw[first] == '#') continue;
        std::string body = raw.substr(first);
        while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
        ScriptLine line;
        line.number = number;
        const auto space = body.find(' ');
        line.command = body.substr(0, space);
        line.rest = space == std::string::npos ? std::string() : body.substr(space + 1);
        line.words = SplitWords(line.rest);
        if (Commands().count(line.command) == 0) {
            if (error) *error = sourceName + ":" + std::to_string(number) + ": unknown command \"" + line.command + "\"";
            // Drops the lines accepted so far, so a rejected script cannot be run in part.
            lines_.clear();
            return false;
        }
        lines_.push_back(std::move(line));
    }
    return true;
}

ScriptResult ScriptRunner::Run(engine::App& app) {
    for (const ScriptLine& line : lines_) {
        // Waits end early but still succeed when the game quits; the failure is reported here,
        // against the next line. A quit during the last line leaves the result ok.
        if (app.QuitRequested()) {
            return ScriptResult{false, line.number, source_ + ":" + std::to_string(line.number) + ": the game quit before this line"};
        }
        std::string why;
        if (!RunLine(app, line, why)) {
            return ScriptResult{false, line.number, source_ + ":" + std::to_string(line.number) + ": " + why};
        }
    }
    return {};
}

bool ScriptRunner::RunLine(engine::App& app, const ScriptLine& line, std::string& why) {
    const auto& w = line.words;
    const std::string& c = line.command;
    // Sets why itself on failure, so callers can return false straight away.
    auto need = [&](std::size_t n) {
        if (w.size() < n) {
            why = c + " needs " + std::to_string(n) + " argument(s)";
            return false;
        }
        return true;
    };
    if (c == "tap") {
        if (!need(1)) return false;
        if (!app.TapPath(w[0])) {
            why = "nothing shown to tap at " + w[0];
            return false;
        }
        return true;
    }
    if (c == "drag") {
        if (!need(2)) return false;
        int steps = 8;
        if (w.size() >= 3 && !ParseInt(w[2], steps)) {
            why = "drag steps must be a whole number";
            return false;
        }
        engine::Node* from = app.FindPath(w[0]);
        engine::Node* to = app.FindPath(w[1]);
        if (from == nullptr || !from->ActiveInHierarchy() || to == nullptr) {
            why = "drag needs a shown node at " + w[0] + " and a node at " + w[1];
            return false;
        }
        // Both points are worked out before the press, so the drag does not follow a target that
        // moves meanwhile. A step count of zero or less becomes 1.
        app.DragScreen(app.ScreenPointOf(*from), app.ScreenPointOf(*to), std::max(1, steps));
        return true;
    }
    if (c == "hold") {
        float seconds = 0;
        if (!need(2) || !ParseFloat(w[1], seconds) || !(seconds >= 0)) {
            // Keeps the message from need when arguments are missing and speaks up only for a bad
            // number.
            if (why.empty()) why = "hold needs a path and a number of seconds";
            return false;
        }
        if (!app.HoldPath(w[0], seconds)) {
            why = "nothing shown to hold at " + w[0];
            return false;
        }
        return true;
    }
    if (c == "type") {
        // Uses the text as written rather than the split words, so runs of spaces inside it
        // survive.
        app.TypeText(line.rest);
        return true;
    }
    if (c == "key") {
        if (!need(1)) return false;
        const int key = KeyCode(w[0]);
        if (key == SDLK_UNKNOWN) {
            why = "unknown key " + w[0];
            return false;
        }
        app.PressKey(key);
        return true;
    }
    if (c == "wait") {
        if (!need(1)) return false;
        const std::string& amount = w[0];
        // The trailing 's' picks the unit: "wait 30" is 30 frames, "wait 2.5s" is 2.5 seconds of
        // unscaled time.
        if (!amount.empty() && amount.back() == 's') {
            float seconds = 0;
            if (!ParseFloat(amount.substr(0, amount.size() - 1), seconds) || !(seconds >= 0) || seconds > 3600) {
                why = "wait needs frames (\"wait 30\") or seconds (\"wait 2.5s\")";
                return false;
            }
            // Measured from the current time. The small tolerance in the loop keeps rounding in
            // the summed frame times from costing one extra frame.
            const double start = engine::Time::unscaledTime();
            while (engine::Time::unscaledTime() - start + 1e-6 < seconds && !app.QuitRequested()) WaitFrame(app);
            return true;
        }
        int frames = 0;
        if (!ParseInt(amount, frames) || frames < 0 || frames > 1000000) {
            why = "wait needs frames (\"wait 30\") or seconds (\"wait 2.5s\")";
            return false;
        }
        for (int i = 0; i < frames && !app.QuitRequested(); ++i) WaitFrame(app);
        return true;
    }
    if (c == "wait-real") {
        if (!need(1)) return false;
        const std::string& amount = w[0];
        float seconds = 0;
        if (amount.size() < 2 || amount.back() != 's' || !ParseFloat(amount.substr(0, amount.size() - 1), seconds) ||
            !(seconds >= 0) || seconds > kMaxRealWaitSeconds) {
            why = "wait-real needs seconds of real time, at most 120 (\"wait-real 16s\")";
            return false;
        }
        WaitRealSeconds(app, seconds);
        return true;
    }
    if (c == "wait-until" || c == "expect") {
        if (!need(2)) return false;
        const std::string& kind = w[0];
        // Cuts the check's kind off the raw text, keeping inner spaces: "text A/B = Hi  you"
        // leaves "A/B = Hi  you". The two-word minimum above guarantees that something follows the
        // kind.
        const std::string rest = line.rest.substr(line.rest.find(kind) + kind.size() + 1);
        // holds tests the condition and got describes the present state for the error message.
        // They run after the branch that built them has ended, so they capture its locals by
        // value, and they look the node or screen up afresh on each call because frames may
        // replace it.
        std::function<bool()> holds;
        std::function<std::string()> got;
        int maxFrames = kDefaultWaitFrames;
        if (kind == "shown" || kind == "hidden") {
            const std::string path = w[1];
            if (c == "wait-until" && w.size() >= 3 && !ParseInt(w[2], maxFrames)) {
                why = "wait-until frames must be a whole number";
                return false;
            }
            const bool wantShown = kind == "shown";
            holds = [&app, path, wantShown] { return Shown(app, path) == wantShown; };
            got = [&app, path] {
                if (app.FindPath(path) == nullptr) return std::string("no such node");
                return std::string(Shown(app, path) ? "shown" : "hidden");
            };
        } else if (kind == "text") {
            std::string path;
            std::string value;
            if (!SplitTextCheck(rest, path, value)) {
                why = kind + " needs \"PATH = VALUE\"";
                return false;
            }
            holds = [&app, path, value] {
                bool found = false;
                // TextAt has to run before found is read, so keep this order. Without found, a
                // missing node would match an empty expected text.
                return TextAt(app, path, found) == value && found;
            };
            got = [&app, path] {
                bool found = false;
                const std::string text = TextAt(app, path, found);
                return found ? "\"" + text + "\"" : std::string("no text at ") + path;
            };
        } else if (kind == "screen") {
            const std::string name = w[1];
            if (c == "wait-until" && w.size() >= 3 && !ParseInt(w[2], maxFrames)) {
                why = "wait-until frames must be a whole number";
                return false;
            }
            holds = [name] {
                engine::ScreenStack* stack = engine::ScreenStack::Current();
                return stack != nullptr && stack->Top() != nullptr && name == stack->Top()->ScreenName();
            };
            got = [] {
                engine::ScreenStack* stack = engine::ScreenStack::Current();
                if (stack == nullptr || stack->Top() == nullptr) return std::string("no screen open");
                return std::string(stack->Top()->ScreenName());
            };
        } else {
            why = "unknown check \"" + kind + "\" (shown, hidden, text, screen)";
            return false;
        }
        // expect judges the present state without running a frame; use wait-until for something
        // that needs time.
        if (c == "expect") {
            if (holds()) return true;
            why = "expected " + line.rest + " (got " + got() + ")";
            return false;
        }
        // Tests before each frame, so a condition that already holds costs no frames. With a limit
        // of 3 that makes tests before frames 1, 2 and 3, and the one after the loop sees the
        // result of frame 3.
        for (int i = 0; i < maxFrames && !app.QuitRequested(); ++i) {
            if (holds()) return true;
            WaitFrame(app);
        }
        if (holds()) return true;
        why = "waited " + std::to_string(maxFrames) + " frames for " + line.rest + " (got " + got() + ")";
        return false;
    }
    if (c == "open") {
        if (!need(1)) return false;
        engine::ScreenStack* stack = engine::ScreenStack::Current();
        // The name is checked before the push, so a typo fails this line with a readable reason.
        if (stack == nullptr || engine::ScreenRegistry::Find(w[0]) == nullptr) {
            why = "no screen named " + w[0];
            return false;
        }
        stack->Push(w[0]);
        // Runs one frame so that the next line does not act on the state from before the push.
        app.RunFrame();
        return true;
    }
    if (c == "screenshot") {
        // The whole rest of the line is the file name, so it may contain spaces.
        if (line.rest.empty()) {
            why = "screenshot needs a file";
            return false;
        }
        if (!app.SaveScreenshot(line.rest)) {
            why = "cannot save the screenshot " + line.rest;
            return false;
        }
        return true;
    }
    if (c == "size") {
        int width = 0;
        int height = 0;
        if (!need(2) || !ParseInt(w[0], width) || !ParseInt(w[1], height) || width < 64 || height < 64 ||
            width > 8192 || height > 8192) {
            why = "size needs a width and a height between 64 and 8192";
            return false;
        }
        app.SetScreenSize(width, height);
        app.RunFrame();
        return true;
    }
    if (c == "log") {
        engine::Log("script: " + line.rest);
        return true;
    }
    // Reached only if a name is in Commands() but has no branch above.
    why = "unknown command " + c;
    return false;
}
