/*
 * Sends each log line to the one process-wide sink if set, otherwise to stdout or stderr.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {

namespace {
// Built on first use, so logging also works from static initialisers in other files.
std::function<void(bool, const std::string&)>& Sink() {
    static std::function<void(bool, const std::string&)> sink;
    return sink;
}
}  // namespace

void Log(const std::string& line) {
    if (Sink()) {
        Sink()(false, line);
        return;
    }
    std::fprintf(stdout, "%s\n", line.c_str());
}

void LogError(const std::string& line) {
    if (Sink()) {
        Sink()(true, line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void SetLogSink(std::function<void(bool, const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace engine
