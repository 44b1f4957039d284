/*
 * Gives the game its clock, text digests, a device id, a way to hand addresses and documents to an
 * external browser program, and a quit flag. The replaceable clock source, the browser command and
 * the list of started child processes share one mutex, while the two flags are atomics that need
 * no lock. Opening something checks the target first, then under the lock collects ended children,
 * spawns the program and records its pid. That pid stays listed until a later open or
 * WaitForBrowserCommands() collects it.
 */
#include "platform/Native.h"

#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/Log.h"
#include "platform/Paths.h"

extern char** environ;

namespace platform {
namespace {

const auto kProgramStart = std::chrono::steady_clock::now();

// Guards gClockSource, gBrowserCommand and gBrowserChildren. It is not recursive, so code holding
// it must not call a function here that locks it again.
std::mutex gNativeMutex;
std::function<std::int64_t()> gClockSource;
std::string gBrowserCommand = "xdg-open";
std::vector<pid_t> gBrowserChildren;
std::atomic<bool> gQuit{false};

std::string Hex(const unsigned char* bytes, unsigned int size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0f];
  }
  return out;
}

std::string Digest(const EVP_MD* type, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, type, nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  return Hex(digest, size);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Reads at most 4096 bytes and drops the rest. A file that cannot be opened gives an empty string,
// so callers treat missing and empty alike.
std::string ReadSmallFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(4096, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short file sets the stream's fail state, yet gcount() still tells how many bytes arrived;
  // the zero padding after them is cut off.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Accepts just what Hex() makes of 16 bytes: 32 digits, lower case. An upper-case digit fails.
bool IsHexId(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Call with gNativeMutex held. An ended child stays a zombie until waitpid collects it; WNOHANG
// returns 0 for one still running, which keeps it in the list without blocking.
void ReapFinishedBrowsersLocked() {
  std::erase_if(gBrowserChildren, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // ended (or not ours any more)
  });
}

}  // namespace

std::int64_t GetStartUpTime() {
  std::function<std::int64_t()> source;
  {
    std::lock_guard lock(gNativeMutex);
    // Copied so that the source runs outside the lock: it may be slow or call back into this
    // namespace without a deadlock.
    source = gClockSource;
  }
  if (source) return source();
  const auto elapsed = std::chrono::steady_clock::now() - kProgramStart;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

std::int64_t GetStartUpDateTime() { return GetStartUpTime() / 1000; }

void SetStartUpTimeSource(std::function<std::int64_t()> millisecondsSource) {
  std::lock_guard lock(gNativeMutex);
  gClockSource = std::move(millisecondsSource);
}

std::string Md5Hex(const std::string& text) { return Digest(EVP_md5(), text); }
std::string Sha256Hex(const std::string& text) { return Digest(EVP_sha256(), text); }

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  // The length difference is noted up front because the shorter text is padded with zeros below:
  // "a" and "a" plus a zero byte would otherwise compare equal. The loop has no early exit, so its
  // length depends on the longer text alone.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

std::string DeviceUniqueIdentifier(const std::filesystem::path& machineIdFile,
                                   const std::filesystem::path& dataDir) {
  const std::string machineId = Trim(ReadSmallFile(machineIdFile));
  if (!machineId.empty()) return Md5Hex(machineId);

  const auto idFile = dataDir / "device-id";
  const std::string stored = Trim(ReadSmallFile(idFile));
  // A damaged or hand-edited file fails this test and is replaced by a new id further down.
  if (IsHexId(stored)) return stored;

  std::random_device device;
  std::string randomBytes;
  // Four 32-bit words make the 16 bytes that Hex() turns into 32 digits, the length IsHexId()
  // demands on the next start.
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t word = device();
    randomBytes.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
  const std::string id =
      Hex(reinterpret_cast<const unsigned char*>(randomBytes.data()), 16);

  // Written to a temporary file and renamed, so a crash never leaves a half id behind.
  std::error_code ec;
  // The error is not looked at here: if the folder is still missing, opening the temporary file
  // fails and the flush check below throws.
  std::filesystem::create_directories(dataDir, ec);
  auto temporary = idFile;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << id << '\n';
    if (!out.flush()) {
      throw std::runtime_error("cannot store the device id in " + idFile.string());
    }
  }
  std::filesystem::rename(temporary, idFile, ec);
  if (ec) throw std::runtime_error("cannot store the device id in " + idFile.string());
  return id;
}

std::string DeviceUniqueIdentifier() {
  return DeviceUniqueIdentifier("/etc/machine-id", DataDir());
}

bool IsOpenableUrl(const std::string& url) {
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t hostStart = 0;
  if (lower.rfind("http://", 0) == 0) {
    hostStart = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    hostStart = 8;
  } else {
    return false;
  }
  if (url.size() <= hostStart || url[hostStart] == '/' || url[hostStart] == '?' ||
      url[hostStart] == '#') {
    return false;
  }
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

void SetBrowserCommand(const std::string& program) {
  std::lock_guard lock(gNativeMutex);
  gBrowserCommand = program.empty() ? std::string("xdg-open") : program;
}

bool OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Error("拒绝打开的地址: " + url.substr(0, 200));
    return false;
  }
  std::lock_guard lock(gNativeMutex);
  ReapFinishedBrowsersLocked();
  std::string program = gBrowserCommand;
  // The spawn call takes non-const char pointers, so it gets local copies, which outlive the call.
  // The argument list must end with a null pointer.
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // The error number is the return value, not errno, which is why strerror gets rc.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("无法打开浏览器 (" + program + "): " + std::strerror(rc));
    return false;
  }
  gBrowserChildren.push_back(pid);
  return true;
}

namespace {
std::atomic<bool> gBrowserAllowed{true};

// The program as the PATH finds it (or as given, when it names a path).
bool ProgramOnPath(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // For "/usr/bin:/bin" start goes 0, 9, 14 and the loop ends past size 13. Empty entries are
  // skipped rather than read as the current folder.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Needs gNativeMutex held by the caller, since it adds to gBrowserChildren.
bool Spawn(const std::string& program, const std::string& argument) {
  std::string p = program, a = argument;
  char* argv[] = {p.data(), a.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, p.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("无法打开浏览器 (" + program + "): " + std::strerror(rc));
    return false;
  }
  gBrowserChildren.push_back(pid);
  return true;
}
}  // namespace

// Affects the answer of BrowserAvailable(); OpenUrl() and OpenLocalFile() do not read this flag.
void SetBrowserAllowed(bool allowed) { gBrowserAllowed.store(allowed); }

bool BrowserAvailable() {
  if (!gBrowserAllowed.load()) return false;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A display variable that is set but empty counts as not set.
  if ((x == nullptr || *x == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
  std::string program;
  {
    std::lock_guard lock(gNativeMutex);
    program = gBrowserCommand;
  }
  return ProgramOnPath(program);
}

bool OpenLocalFile(const std::string& path) {
  std::error_code ec;
  // A relative path is resolved against the current folder, so the browser program gets a full
  // path whatever it does with its own working folder.
  const std::filesystem::path file = std::filesystem::absolute(path, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    Log::Error("没有这个文档: " + path.substr(0, 200));
    return false;
  }
  for (char c : file.string()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      Log::Error("拒绝打开的文档路径: " + path.substr(0, 200));
      return false;
    }
  }
  std::lock_guard lock(gNativeMutex);
  ReapFinishedBrowsersLocked();
  return Spawn(gBrowserCommand, file.string());  // an absolute path: never read as an option
}

void WaitForBrowserCommands() {
  std::vector<pid_t> children;
  {
    std::lock_guard lock(gNativeMutex);
    // Taking the whole list out lets the lock go before the blocking waits, so other threads can
    // still open pages. Children started after the swap are not waited for.
    children.swap(gBrowserChildren);
  }
  for (pid_t pid : children) {
    int status = 0;
    // A signal can interrupt the wait, which is then repeated. Another error, such as a child
    // already collected, moves on to the next pid.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void RequestQuit() { gQuit.store(true); }
bool QuitRequested() { return gQuit.load(); }
void ResetQuit() { gQuit.store(false); }

}  // namespace platform
