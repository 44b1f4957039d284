#pragma once
// What the game needs from the machine it runs on: a monotonic clock, the device's unique
// identifier, the system browser, keeping the screen awake and quitting.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Milliseconds since the program started, from a clock that runs with real time and ignores
// changes of the wall clock.
std::int64_t GetStartUpTime();
// GetStartUpTime() in whole seconds (truncated).
std::int64_t GetStartUpDateTime();
// Tests drive the clock through this source; an empty function restores the real clock.
void SetStartUpTimeSource(std::function<std::int64_t()> millisecondsSource);

// Hex digest identifying this machine: the MD5 of /etc/machine-id; without one, a random id
// made once and kept in the data folder ("device-id").
std::string DeviceUniqueIdentifier();
// The same with the two places given (for tests). Throws std::runtime_error when no id can be
// read and none can be stored.
std::string DeviceUniqueIdentifier(const std::filesystem::path& machineIdFile,
                                   const std::filesystem::path& dataDir);

// Lower-case hex MD5 of the bytes of text.
std::string Md5Hex(const std::string& text);
// Lower-case hex SHA-256 of the bytes of text.
std::string Sha256Hex(const std::string& text);
// Compares two texts in time independent of where they differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

// True for an absolute http:// or https:// address with a host and no control characters or
// spaces; the only addresses OpenUrl hands to the browser.
bool IsOpenableUrl(const std::string& url);
// Opens the address in the system browser: runs the browser command ("xdg-open" unless
// changed) with the address as its single argument, never through a shell. Returns false
// (and logs) when the address is refused or the command cannot be started.
bool OpenUrl(const std::string& url);
void SetBrowserCommand(const std::string& program);
// Whether a browser can be shown: browsing allowed (SetBrowserAllowed; headless runs turn it off), a
// display to show it on (DISPLAY or WAYLAND_DISPLAY) and the browser command found on the PATH.
bool BrowserAvailable();
void SetBrowserAllowed(bool allowed);
// Opens a local file (a document shipped with the game) in the browser. False (and logged) when the
// path is not an existing regular file or the command cannot be started.
bool OpenLocalFile(const std::string& path);
// Waits for every browser command started so far to end (tests; the game never waits).
void WaitForBrowserCommands();

// The frame loop ends once this is set.
void RequestQuit();
bool QuitRequested();
void ResetQuit();

}  // namespace platform
