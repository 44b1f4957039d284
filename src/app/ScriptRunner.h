#pragma once
// Plays a script of player actions through the same input path a player uses, for tests, designers
// and bug reports (frostknight --script FILE). One command a line; blank lines and lines starting with
// '#' are skipped. Paths are node paths from the canvas ("StartGamePanel/Bottom/CallHeroButton").
//
//   tap PATH                        press and release at the middle of the node
//   drag PATH TO_PATH [STEPS]       press on PATH, move to TO_PATH in STEPS frames (8), release
//   hold PATH SECONDS               press on PATH, keep it down, release
//   type TEXT                       type the rest of the line into the focused input
//   key NAME                        press a key: escape, enter, back, tab, backspace, space or an SDL key name
//   wait N                          run N frames
//   wait Ns                         run frames for N seconds of unscaled time ("wait 2.5s")
//   wait-real Ns                    run frames at about 60 a second for N seconds of real time, headless
//                                   too (what runs on the device's clock: the sponsor video); 120 at most
//   wait-until shown|hidden PATH [MAXFRAMES]
//   wait-until screen NAME [MAXFRAMES]
//   wait-until text PATH = VALUE    run frames until it holds (fails after MAXFRAMES, 600 by default;
//                                   600 for text)
//   expect shown PATH               the node exists and is shown
//   expect hidden PATH              the node is missing or hidden
//   expect text PATH = VALUE        the node's Text shows exactly VALUE
//   expect screen NAME              NAME is the screen on top of the screen stack
//   open SCREEN                     opens a screen by its name on the screen stack
//   screenshot FILE                 saves a PNG of the current frame
//   size WIDTH HEIGHT               resizes the screen
//   log TEXT                        writes TEXT to the log
//
// A line that cannot be read or an expectation that fails stops the script with its line number.
#include <string>
#include <vector>

namespace engine {
class App;
}

struct ScriptLine {
    int number = 0;  // 1-based line in the file
    std::string command;
    std::vector<std::string> words;  // after the command, split on spaces
    std::string rest;                // the text after the command, as written
};

struct ScriptResult {
    bool ok = true;
    int line = 0;         // the failing line (0 when the file itself could not be read)
    std::string message;  // "script.txt:12: expected ... (got ...)"
};

class ScriptRunner {
public:
    // Reads a script; false (with the reason in *error) when a line is not a known command.
    bool Load(const std::string& text, const std::string& sourceName, std::string* error);
    bool LoadFile(const std::string& path, std::string* error);

    // Runs every line against the app; stops at the first failure.
    ScriptResult Run(engine::App& app);

    const std::vector<ScriptLine>& Lines() const { return lines_; }

private:
    bool RunLine(engine::App& app, const ScriptLine& line, std::string& why);
    std::vector<ScriptLine> lines_;
    std::string source_;
};
