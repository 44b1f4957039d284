/*
 * Checks how settings are layered from build defaults, a JSON file and the command line, and how
 * bad input is reported. The fixture redirects XDG_CONFIG_HOME to an empty temporary folder, so a
 * default settings file exists only when a test writes frostknight/settings.json there. Tests of
 * layering go through FromCommandLine, while the others fill a Settings object directly with Set,
 * LoadFile or LoadJsonText and then query it. Expected defaults come from the FK_BUILD_ macros, so
 * the tests follow the build's configuration.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/TempDir.h"
#include "fk_build_settings.h"

namespace {

using platform::Settings;
using platform::SettingsError;

// Binary mode keeps the bytes exactly as given. The stream closes on return, so the text is on
// disk before the caller loads it.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Points the config folder at a temp folder for the test's lifetime.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer; left empty when the variable was
    // unset, so that TearDown unsets it again.
    if (old != nullptr) oldConfigHome_ = old;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  }
  void TearDown() override {
    if (oldConfigHome_) {
      setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  fktest::TempDir dir;
  std::optional<std::string> oldConfigHome_;
};

TEST_F(SettingsTest, MissingDefaultFileGivesBuildDefaults) {
  std::vector<std::string> rest;
  const Settings settings = Settings::FromCommandLine({"--headless"}, &rest);
  EXPECT_FALSE(settings.SourceFile().has_value());
  // An argument that Settings does not know is handed back through rest rather than refused, so
  // other code can read it.
  EXPECT_EQ(rest, std::vector<std::string>{"--headless"});
  EXPECT_EQ(settings.ServerBaseUrl(), FK_BUILD_SERVER_BASE_URL);
  EXPECT_EQ(settings.TimeServiceUrl(), FK_BUILD_TIME_SERVICE_URL);
  EXPECT_EQ(settings.Channel(), FK_BUILD_CHANNEL);
  EXPECT_EQ(settings.AppVersion(), FK_BUILD_APP_VERSION);
  EXPECT_EQ(settings.CryptKey(), FK_BUILD_CRYPT_KEY);
  EXPECT_EQ(settings.MessageKey(), FK_BUILD_MESSAGE_KEY);
  EXPECT_EQ(settings.ProbeUrls().size(), 2u);
  // The build's own defaults have to pass validation, otherwise a start without any file would
  // fail.
  EXPECT_NO_THROW(settings.Validate());
}

TEST_F(SettingsTest, CommandLineOverridesFileOverridesDefaults) {
  const auto folder = dir.Path() / "frostknight";
  std::filesystem::create_directories(folder);
  // Uses nested objects as well as a dotted member name; both address settings by the same dotted
  // keys as --set.
  WriteFile(folder / "settings.json", R"({
    "server": {"baseUrl": "http://file.example:1/", "timeServiceUrl": "http://file.example:1/t.xml"},
    "build.channel": "TapTap",
    "window": {"width": 800}
  })");
  std::vector<std::string> rest;
  // Covers both spellings, "--set key=value" and "--set=key=value". The unknown --frames and its
  // value 5 must both land in rest, in their original order.
  const Settings settings = Settings::FromCommandLine(
      {"--server", "http://cli.example:2", "--set", "build.channel=Steam", "--frames", "5",
       "--set=store.pageUrl=https://s.example/?a=b", "--data-dir=/tmp/fk-data"},
      &rest);
  ASSERT_TRUE(settings.SourceFile().has_value());
  EXPECT_EQ(settings.ServerBaseUrl(), "http://cli.example:2/");           // command line, "/" added
  EXPECT_EQ(settings.TimeServiceUrl(), "http://file.example:1/t.xml");    // file
  EXPECT_EQ(settings.Channel(), "Steam");                                 // --set beats the file
  EXPECT_EQ(settings.GetInt(Settings::kWindowWidth), 800);                // file number
  EXPECT_EQ(settings.GetInt(Settings::kWindowHeight), 720);               // default
  EXPECT_EQ(settings.StorePageUrl(), "https://s.example/?a=b");           // "=" inside the value
  EXPECT_EQ(settings.DataDir(), std::filesystem::path("/tmp/fk-data"));
  EXPECT_EQ(rest, (std::vector<std::string>{"--frames", "5"}));
}

TEST_F(SettingsTest, ExplicitConfigFileIsUsedAndMustExist) {
  const auto file = dir.Path() / "other.json";
  WriteFile(file, R"({"build": {"appVersion": "7"}})");
  EXPECT_EQ(Settings::FromCommandLine({"--config", file.string()}).AppVersion(), "7");
  const auto missing = dir.Path() / "missing.json";
  // Caught by hand instead of with EXPECT_THROW, because the message must also contain the path of
  // the missing file.
  try {
    Settings::FromCommandLine({"--config", missing.string()});
    FAIL();
  } catch (const SettingsError& error) {
    EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
  }
}

TEST_F(SettingsTest, BadFilesGiveAnErrorNamingTheFile) {
  // The files fail in different ways: text cut off, a root that is not an object, a list where a
  // single value is needed, no text at all, and a number beyond the range of a double.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"truncated.json", R"({"server": {"baseUrl": )"},
      {"array.json", R"([1, 2])"},
      {"list-value.json", R"({"network": {"probeUrlChina": ["a", "b"]}})"},
      {"empty.json", ""},
      {"number-too-large.json", R"({"window": {"width": 1e99999}})"},
  };
  for (const auto& c : cases) {
    const auto file = dir.Path() / c.name;
    WriteFile(file, c.text);
    // A new object for each case, so the check after the catch compares against untouched
    // defaults.
    Settings settings;
    try {
      settings.LoadFile(file, true);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    EXPECT_EQ(settings.ServerBaseUrl(), FK_BUILD_SERVER_BASE_URL) << "a bad file changed nothing";
  }
}

TEST_F(SettingsTest, MalformedCommandLineIsRefused) {
  // In turn: an option without its value, a pair without "=", a pair with an empty key, and
  // --server at the end of the line.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--set"}, {"--set", "novalue"}, {"--set", "=x"}, {"--server"}}) {
    EXPECT_THROW(Settings::FromCommandLine(args), SettingsError) << args[0];
  }
}

TEST_F(SettingsTest, DumpMasksSecrets) {
  Settings settings;
  settings.Set(Settings::kCryptKey, "SECRETcryptKEY01");
  settings.Set(Settings::kMessageKey, "ABCDEF0123456789ABCDEF0123456789");
  // This key is not one of the named constants, so its value has to be kept out of the dump
  // because of how the key is spelled.
  settings.Set("partner.apiToken", "tok-123");
  const std::string dump = settings.Dump();
  // The build's own keys are looked for as well, although both were overridden above: the dump
  // must not show the replaced defaults either.
  for (const char* secret : {"SECRETcryptKEY01", "ABCDEF0123456789ABCDEF0123456789", "tok-123",
                             FK_BUILD_CRYPT_KEY, FK_BUILD_MESSAGE_KEY,
                             "536a2f8a11e719622dbe9c89f917c4f6ecafb7e176075a91e73cabf942d3faef"}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(dump.find("crypt.key = ******"), std::string::npos);
  // An ordinary value stays readable, so hiding everything would not pass.
  EXPECT_NE(dump.find(std::string("server.baseUrl = ") + FK_BUILD_SERVER_BASE_URL), std::string::npos);
}

TEST_F(SettingsTest, GiftCodeIsCheckedAgainstItsDigest) {
  Settings settings;
  const std::string code = "0123456789ABCDEF0123456789ABCDEF";
  // The settings hold only the digest; a code is checked by comparing digests, so the code itself
  // need not be stored.
  settings.Set(Settings::kGiftCodeDigest, Settings::GiftCodeDigest(code));
  EXPECT_TRUE(settings.CheckGiftCode(code));
  EXPECT_FALSE(settings.CheckGiftCode("0123456789abcdef0123456789abcdef"));  // case matters
  // No trimming takes place: one trailing space makes it a different code.
  EXPECT_FALSE(settings.CheckGiftCode(code + " "));
  EXPECT_FALSE(settings.CheckGiftCode(""));
  EXPECT_EQ(settings.Dump().find(code), std::string::npos);
}

TEST_F(SettingsTest, ValidateNamesTheBadKeyButNotItsValue) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {Settings::kCryptKey, "short-secret"},
      {Settings::kMessageKey, "abcdef0123456789abcdef0123456789"},
      {Settings::kGiftCodeDigest, "not-a-digest"},
      {Settings::kServerBaseUrl, "file:///etc/passwd"},
      {Settings::kProbeUrlWorld, "ftp://x"},
      {Settings::kWindowWidth, "wide"},
  };
  for (const auto& c : cases) {
    Settings settings;
    // Set accepts the bad value without complaint; it is outside the try block, and the refusal is
    // expected from Validate. Only one key is bad per object, so the message can only concern that
    // key.
    settings.Set(c.key, c.value);
    try {
      settings.Validate();
      ADD_FAILURE() << c.key << " accepted";
    } catch (const SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(c.key), std::string::npos);
      // Some of these values are keys, and an error text may end up in a log, so it names the
      // setting and leaves the value out.
      EXPECT_EQ(std::string(error.what()).find(c.value), std::string::npos);
    }
  }
}

TEST_F(SettingsTest, UnknownKeysAreListed) {
  Settings settings;
  EXPECT_TRUE(settings.UnknownKeys().empty());
  settings.LoadJsonText(R"({"server": {"baseURL": "http://x/"}, "window": {"width": 900}})", "test");
  // "baseURL" differs from the real key only in case, which shows that names are matched
  // case-sensitively. The known window.width is not listed.
  EXPECT_EQ(settings.UnknownKeys(), std::vector<std::string>{"server.baseURL"});
}

TEST_F(SettingsTest, TypedGettersFallBackOnBadText) {
  Settings settings;
  settings.LoadJsonText(R"({"a": true, "b": "off", "c": "12x", "d": 2.5, "e": -3})", "test");
  EXPECT_TRUE(settings.GetBool("a"));
  // The fallback is true, so a false result proves that "off" was really understood.
  EXPECT_FALSE(settings.GetBool("b", true));
  // Text with trailing characters is rejected as a whole: "12x" yields the fallback 4, not 12.
  EXPECT_EQ(settings.GetInt("c", 4), 4);
  EXPECT_DOUBLE_EQ(settings.GetDouble("d"), 2.5);
  EXPECT_EQ(settings.GetInt("e"), -3);
  EXPECT_EQ(settings.GetInt("missing", 9), 9);
}

}  // namespace
