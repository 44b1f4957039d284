#pragma once
// The game's diagnostic log: normal and error lines, each with a timestamp, to stderr and to
// a log file (frostknight.log in the data folder once OpenFile() was called). The file is
// appended to and rotated to frostknight.log.1 when it grows past about 1 MB.
// Never write secrets (keys, codes) into it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Log {
public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);

  // Starts writing to this file (appending); closes any earlier file. Returns false (and keeps
  // logging to stderr only) when the file cannot be opened.
  static bool OpenFile(const std::filesystem::path& file);
  static void CloseFile();
  static std::filesystem::path CurrentFile();

  static void SetStderrEnabled(bool enabled);
  // Size at which the file is rotated; about 1 MB unless changed (tests use small sizes).
  static void SetRotateBytes(std::uintmax_t bytes);
  // Every finished line (without the newline) is also given to this observer, if set.
  static void SetObserver(std::function<void(bool isError, std::string_view line)> observer);

  // Any later line containing this text has it replaced by "******" (the keys from the settings
  // are registered at start-up, so a mistaken log call cannot write them out). Texts shorter
  // than 4 bytes are ignored.
  static void AddSecret(const std::string& secret);
  static void ClearSecrets();

  static constexpr std::uintmax_t kDefaultRotateBytes = 1024 * 1024;
};

}  // namespace platform
