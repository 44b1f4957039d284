// frostknight-soundgen: writes the game's placeholder sounds.
//
//   frostknight-soundgen [--out DIR] [--quiet] [--force]
//
// DIR defaults to assets/Audio/Sounds. Real sounds already there (any file of the sound's name that
// this tool did not make) are left alone; files made by this version are kept unless --force. Exit status 1 when a file could not be written.
#include <cstdio>
#include <string>
#include <string_view>

#include "soundgen/Synth.h"

int main(int argc, char** argv) {
    std::string out = "assets/Audio/Sounds";
    bool quiet = false;
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--force") {
            force = true;
        } else {
            std::fprintf(stderr, "usage: frostknight-soundgen [--out DIR] [--quiet] [--force]\n");
            return 2;
        }
    }
    const soundgen::WriteReport report = soundgen::WriteAll(out, force);
    for (const std::string& line : report.lines) {
        if (!quiet || line.rfind("cannot", 0) == 0) std::printf("soundgen: %s\n", line.c_str());
    }
    if (!quiet || report.written > 0 || report.failed > 0) {
        std::printf("soundgen: %d written, %d unchanged, %d real sounds kept, %d failed (%s)\n", report.written,
                    report.unchanged, report.kept, report.failed, out.c_str());
    }
    return report.failed == 0 ? 0 : 1;
}
