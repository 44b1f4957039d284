/*
 * Builds each log line once and sends it to stderr, the open file and the observer. Write adds the
 * timestamp, masks registered secrets before any output, and rotates the file first if the line
 * would exceed the limit. All settings sit in one shared state guarded by its mutex; helpers
 * ending in Locked expect the caller to hold it.
 */
#include "platform/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
namespace {

// path is empty whenever file is null, which is how CurrentFile reports that no file is open.
struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::filesystem::path path;
  std::uintmax_t fileSize = 0;
  std::uintmax_t rotateBytes = Log::kDefaultRotateBytes;
  bool toStderr = true;
  std::function<void(bool, std::string_view)> observer;
  std::vector<std::string> secrets;
};

LogState& State() {
  // Built on first use, so logging also works during static initialization.
  static LogState state;
  return state;
}

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return buffer;
}

bool OpenLocked(LogState& state, const std::filesystem::path& file) {
  std::FILE* handle = std::fopen(file.c_str(), "ab");
  if (handle == nullptr) return false;
  state.file = handle;
  state.path = file;
  std::error_code ec;
  // Content from earlier runs counts towards rotation; if the size cannot be read, counting starts
  // at 0.
  const auto size = std::filesystem::file_size(file, ec);
  state.fileSize = ec ? 0 : size;
  return true;
}

// If the rename fails, the same file is reopened and appended to. If reopening fails, file stays
// null and only the file output stops.
void RotateLocked(LogState& state) {
  std::fclose(state.file);
  state.file = nullptr;
  std::filesystem::path old = state.path;
  old += ".1";
  std::error_code ec;
  std::filesystem::rename(state.path, old, ec);  // replaces an older rotation
  if (!OpenLocked(state, state.path)) state.path.clear();
}

void MaskSecretsLocked(const LogState& state, std::string& line) {
  for (const std::string& secret : state.secrets) {
    // Resumes after the six asterisks, so a secret that itself consists of asterisks cannot match
    // its own mask forever.
    for (auto at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 6)) {
      line.replace(at, secret.size(), "******");
    }
  }
}

void Write(bool isError, std::string_view text) {
  std::string line = Timestamp();
  line += isError ? " [错误] " : " ";
  line.append(text);
  LogState& state = State();
  std::function<void(bool, std::string_view)> observer;
  {
    std::lock_guard lock(state.mutex);
    MaskSecretsLocked(state, line);
    if (state.toStderr) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    }
    if (state.file != nullptr) {
      // With a limit of 100 and 80 bytes written, a 19-byte line plus newline still fits, while a
      // 20-byte one rotates first. An empty file is not rotated, however long the line.
      if (state.fileSize > 0 && state.fileSize + line.size() + 1 > state.rotateBytes) {
        RotateLocked(state);
      }
      // Checked again because rotation may have failed to reopen the file.
      if (state.file != nullptr) {
        std::fwrite(line.data(), 1, line.size(), state.file);
        std::fputc('\n', state.file);
        std::fflush(state.file);
        state.fileSize += line.size() + 1;
      }
    }
    // Copied so the call happens outside the lock; an observer that calls a Log setter would
    // otherwise deadlock.
    observer = state.observer;
  }
  if (observer) observer(isError, line);
}

}  // namespace

void Log::Info(std::string_view text) { Write(false, text); }
void Log::Error(std::string_view text) { Write(true, text); }

// The earlier file is closed even when the new one cannot be opened.
bool Log::OpenFile(const std::filesystem::path& file) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.file != nullptr) std::fclose(state.file);
  state.file = nullptr;
  state.path.clear();
  return OpenLocked(state, file);
}

void Log::CloseFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.file != nullptr) std::fclose(state.file);
  state.file = nullptr;
  state.path.clear();
}

std::filesystem::path Log::CurrentFile() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  return state.path;
}

void Log::SetStderrEnabled(bool enabled) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.toStderr = enabled;
}

void Log::SetRotateBytes(std::uintmax_t bytes) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  // Zero restores the default; the next line written is checked against the new limit.
  state.rotateBytes = bytes == 0 ? kDefaultRotateBytes : bytes;
}

void Log::AddSecret(const std::string& secret) {
  if (secret.size() < 4) return;
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.secrets.push_back(secret);
}

void Log::ClearSecrets() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.secrets.clear();
}

void Log::SetObserver(std::function<void(bool isError, std::string_view line)> observer) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.observer = std::move(observer);
}

}  // namespace platform
