#pragma once
// The engine log: normal lines and error lines, nothing more. A sink can be installed (the game's log file).
#include <functional>
#include <string>

namespace engine {

void Log(const std::string& line);
void LogError(const std::string& line);
// Replaces where lines go (default: stdout for normal lines, stderr for errors). Pass nullptr to restore.
void SetLogSink(std::function<void(bool isError, const std::string& line)> sink);

}  // namespace engine
