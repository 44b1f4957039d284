/*
 * Tests the small platform services: opening web addresses, the device identifier, digests, the
 * start-up clock, the quit flag, the data folder, the log and the instance lock. Several of them
 * keep settings for the whole process, so tests that replace the browser command, clock, data
 * folder or log settings put them back at the end; otherwise later tests would inherit them. Files
 * are written to temporary folders.
 */
#include "platform/Native.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "support/TempDir.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

TEST(NativeTest, OnlyWebAddressesAreOpenable) {
  const struct {
    const char* url;
    bool openable;
  } cases[] = {
      {"https://frostknight.example.com/privacy-policy.html", true},
      {"http://127.0.0.1:18080/", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"https://example.com/a?b=$(touch${IFS}/tmp/x);c`d`", true},  // odd but harmless: one argv element
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://", false},
      {"https:///path", false},
      {"https://exa mple.com", false},
      {"https://example.com/\nrm -rf", false},
      {"ftp://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST(NativeTest, BrowserGetsTheAddressAsOneArgument) {
  fktest::TempDir dir;
  const auto script = dir / "browser.sh";
  const auto out = dir / "args.txt";
  // The script writes the number of its arguments and then each one followed by "|". An address
  // passed whole gives "1|address|"; one split or expanded by a shell would give something else.
  WriteText(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out.string() + "'\n");
  chmod(script.c_str(), 0755);
  platform::SetBrowserCommand(script.string());
  const std::string url = "https://example.com/a b?x=$(id);y=`id`&z='q'";
  // A space is refused; the same address without it goes through untouched.
  EXPECT_FALSE(platform::OpenUrl(url));
  const std::string safe = "https://example.com/a?x=$(id);y=`id`&z='q'";
  ASSERT_TRUE(platform::OpenUrl(safe));
  // OpenUrl does not wait for the browser, so args.txt may not be complete until this returns.
  platform::WaitForBrowserCommands();
  EXPECT_EQ(ReadText(out), "1|" + safe + "|");
  // A command that cannot be started is reported by OpenUrl itself, not only later when waiting.
  platform::SetBrowserCommand(dir.Path().string() + "/no-such-browser");
  EXPECT_FALSE(platform::OpenUrl(safe));
  platform::SetBrowserCommand("");
}

TEST(NativeTest, DeviceIdentifierFromMachineIdOrStoredRandomId) {
  fktest::TempDir dir;
  const auto machineId = dir / "machine-id";
  WriteText(machineId, "0123456789abcdef0123456789abcdef\n");
  const std::string fromMachine = platform::DeviceUniqueIdentifier(machineId, dir / "data");
  // The digest covers the 32 digits without the line break that ends the file.
  EXPECT_EQ(fromMachine, platform::Md5Hex("0123456789abcdef0123456789abcdef"));
  // With a machine id there is nothing to remember, so no identifier is stored.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "device-id"));

  const auto none = dir / "no-machine-id";
  // Without a machine id, a random one of 32 hex digits is made and kept in the data folder, so
  // the second call returns the same.
  const std::string first = platform::DeviceUniqueIdentifier(none, dir / "data");
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(platform::DeviceUniqueIdentifier(none, dir / "data"), first) << "made once, then kept";

  // A stored text that does not look like an identifier must not be used as one.
  WriteText(dir / "data" / "device-id", "garbage");
  EXPECT_NE(platform::DeviceUniqueIdentifier(none, dir / "data"), "garbage");
}

TEST(NativeTest, DigestsAndComparison) {
  EXPECT_EQ(platform::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(platform::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(platform::ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(platform::ConstantTimeEquals("abc", "abd"));
  // Different lengths are unequal even when one text begins with the other.
  EXPECT_FALSE(platform::ConstantTimeEquals("abc", "abcd"));
}

TEST(NativeTest, StartUpClockCanBeDriven) {
  std::int64_t now = 4999;
  // The source refers to the local variable now, so it has to be removed before the test ends.
  platform::SetStartUpTimeSource([&] { return now; });
  EXPECT_EQ(platform::GetStartUpTime(), 4999);
  EXPECT_EQ(platform::GetStartUpDateTime(), 4);  // truncated to whole seconds
  now = 5000;
  EXPECT_EQ(platform::GetStartUpDateTime(), 5);
  // An empty function brings back the real clock, which must not be negative or run backwards
  // between two calls.
  platform::SetStartUpTimeSource({});
  const auto a = platform::GetStartUpTime();
  const auto b = platform::GetStartUpTime();
  EXPECT_GE(a, 0);
  EXPECT_LE(a, b);
}

TEST(NativeTest, QuitFlag) {
  // The flag belongs to the whole process, so the test clears it first and does not rely on what
  // ran before.
  platform::ResetQuit();
  EXPECT_FALSE(platform::QuitRequested());
  platform::RequestQuit();
  EXPECT_TRUE(platform::QuitRequested());
  platform::ResetQuit();
}

TEST(NativeTest, DataDirOverride) {
  fktest::TempDir dir;
  platform::SetDataDir(dir / "sub" / "data");
  EXPECT_EQ(platform::DataDir(), dir / "sub" / "data");
  // Creates the folder together with its missing parent "sub".
  EXPECT_EQ(platform::EnsureDataDir(), dir / "sub" / "data");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub" / "data"));
  const auto perms = std::filesystem::status(dir / "sub" / "data").permissions();
  // Full rights for the owner and none for group or others, that is mode 0700.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  platform::SetDataDir({});
  EXPECT_EQ(platform::DataDir().filename(), "frostknight");
}

TEST(LogTest, WritesTimestampedLinesAndRotates) {
  fktest::TempDir dir;
  const auto file = dir / "frostknight.log";
  std::vector<std::string> seen;
  platform::Log::SetStderrEnabled(false);
  platform::Log::SetObserver([&](bool isError, std::string_view line) {
    // Cuts off the time stamp, which differs on every run: 10 characters of date, a space, 12 of
    // time and a space make 24.
    seen.push_back((isError ? "E " : "I ") + std::string(line.substr(24)));
  });
  ASSERT_TRUE(platform::Log::OpenFile(file));
  platform::Log::SetRotateBytes(200);
  platform::Log::Info("初始化网络");
  platform::Log::Error("有错误：timeout");
  EXPECT_EQ(seen, (std::vector<std::string>{"I 初始化网络", "E [错误] 有错误：timeout"}));
  const std::string text = ReadText(file);
  EXPECT_NE(text.find(" 初始化网络\n"), std::string::npos);
  EXPECT_EQ(text[4], '-');  // "YYYY-MM-DD hh:mm:ss.mmm "
  platform::Log::AddSecret("Fr0stSecretKey!!");
  platform::Log::Info("key=Fr0stSecretKey!!Fr0stSecretKey!! end");
  // The secret occurs twice in a row, 32 characters in all, and leaves twelve stars. Both copies
  // are masked, and the stars do not give away the length.
  EXPECT_EQ(seen.back(), "I key=************ end");
  platform::Log::ClearSecrets();
  // Each line takes 24 + 40 + 1 = 65 bytes, so three fit into 200 and ten must rotate the file.
  for (int i = 0; i < 10; ++i) platform::Log::Info(std::string(40, 'x'));
  EXPECT_TRUE(std::filesystem::exists(dir / "frostknight.log.1"));
  // The log rotates before a line would pass the limit, not after.
  EXPECT_LE(std::filesystem::file_size(file), 200u);
  platform::Log::CloseFile();
  // The observer writes to the local vector seen, so it must be gone before the test returns.
  platform::Log::SetObserver({});
  platform::Log::SetRotateBytes(platform::Log::kDefaultRotateBytes);
  platform::Log::SetStderrEnabled(true);
}

}  // namespace

#include "platform/InstanceLock.h"

namespace {

TEST(InstanceLockTest, OnlyOneHolderAtATime) {
  fktest::TempDir dir;
  {
    platform::InstanceLock first(dir / "frostknight.lock");
    ASSERT_TRUE(first.Acquired());
    // The second holder is in the same process, so the lock must work between two objects and not
    // only between two processes.
    platform::InstanceLock second(dir / "frostknight.lock");
    EXPECT_FALSE(second.Acquired());
  }
  // The block's end destroyed the first holder and freed the lock, so the same path can be taken
  // again.
  platform::InstanceLock again(dir / "frostknight.lock");
  EXPECT_TRUE(again.Acquired());
  // A lock file that cannot be created counts as not acquired; nothing is thrown.
  platform::InstanceLock nowhere(dir / "missing" / "frostknight.lock");
  EXPECT_FALSE(nowhere.Acquired());
}

}  // namespace
