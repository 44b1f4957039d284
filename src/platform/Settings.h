#pragma once
// The game's run-time settings: built-in defaults (from the build settings and the constants
// below), overridden by the settings file ($XDG_CONFIG_HOME/frostknight/settings.json, or the
// file given with --config), overridden in turn by the command line (--set key=value and the
// shorthands --server URL, --data-dir DIR, --assets DIR).
//
// The settings file is one JSON object; nested objects name keys with dots, so
//   {"server": {"baseUrl": "http://example.org/"}}  sets "server.baseUrl".
// Values are kept as text; the typed getters convert and fall back to the default.
//
// Secrets (the scrambling key, the message key, the gift-code digest) are never logged or
// printed: Dump() masks them.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class SettingsError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Settings {
public:
  // Keys of the values the game itself reads.
  static constexpr const char* kServerBaseUrl = "server.baseUrl";        // trailing "/" ensured
  static constexpr const char* kTimeServiceUrl = "server.timeServiceUrl";
  static constexpr const char* kProbeUrlChina = "network.probeUrlChina";  // a site inside mainland China
  static constexpr const char* kProbeUrlWorld = "network.probeUrlWorld";  // a site outside it
  static constexpr const char* kStorePageUrl = "store.pageUrl";
  static constexpr const char* kUserAgreementUrl = "privacy.userAgreementUrl";
  static constexpr const char* kPrivacyPolicyUrl = "privacy.privacyPolicyUrl";
  static constexpr const char* kChannel = "build.channel";
  static constexpr const char* kAppVersion = "build.appVersion";
  static constexpr const char* kCryptKey = "crypt.key";              // secret, 16 ASCII characters
  static constexpr const char* kMessageKey = "message.key";          // secret, 32 upper-case hex digits
  static constexpr const char* kGiftCodeDigest = "gift.codeDigest";  // secret, SHA-256 hex of the code
  static constexpr const char* kAdAppId = "ads.appId";
  static constexpr const char* kRewardedVideoAdUnitId = "ads.rewardedVideoUnitId";
  static constexpr const char* kAnalyticsAppId = "analytics.appId";
  static constexpr const char* kClientId = "login.clientId";
  static constexpr const char* kIosAppId = "store.iosAppId";
  static constexpr const char* kDataDir = "paths.dataDir";      // empty: the XDG data folder
  static constexpr const char* kAssetsDir = "paths.assetsDir";  // empty: searched (platform::FindContentDir)
  static constexpr const char* kWindowWidth = "window.width";
  static constexpr const char* kWindowHeight = "window.height";
  // The desktop stand-ins for the phone's native services.
  static constexpr const char* kNativeAntiAddictionCodes = "native.antiAddictionCodes";  // scripted kit answers
  static constexpr const char* kNativeSponsorVideoSeconds = "native.sponsorVideoSeconds";
  static constexpr const char* kNativeSponsorVideoFill = "native.sponsorVideoFill";  // false: never a video

  // Only the built-in defaults.
  Settings();

  // Defaults, then the settings file (from --config, else the config folder's settings.json;
  // a missing default file is fine, a missing --config file is an error), then the command
  // line. Arguments that are not settings options are appended to *rest in order (the program
  // name, argv[0], is not expected in args). Throws SettingsError with a clear message.
  static Settings FromCommandLine(const std::vector<std::string>& args,
                                  std::vector<std::string>* rest = nullptr);

  // Merges a settings file over the current values. A missing file is ignored unless
  // mustExist; unreadable or bad JSON throws SettingsError naming the file.
  void LoadFile(const std::filesystem::path& file, bool mustExist);
  // Merges JSON text (an object) over the current values; origin names it in errors.
  void LoadJsonText(const std::string& text, const std::string& origin);

  void Set(const std::string& key, const std::string& value);
  bool Has(const std::string& key) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
  std::int64_t GetInt(const std::string& key, std::int64_t defaultValue = 0) const;
  bool GetBool(const std::string& key, bool defaultValue = false) const;
  double GetDouble(const std::string& key, double defaultValue = 0.0) const;
  std::vector<std::string> Keys() const;

  // Checks the values the game cannot run without (key formats, addresses); throws
  // SettingsError naming the bad key (never its value).
  void Validate() const;

  // Keys present that the game does not know (most likely typing mistakes in the file).
  std::vector<std::string> UnknownKeys() const;
  static const std::vector<std::string>& KnownKeys();

  // Every key = value, one per line, sorted, with secrets masked.
  std::string Dump() const;
  static bool IsSecret(const std::string& key);

  // The settings file that was read, if any.
  const std::optional<std::filesystem::path>& SourceFile() const { return sourceFile_; }
  static std::filesystem::path DefaultFile();

  // Typed accessors.
  std::string ServerBaseUrl() const;
  std::string TimeServiceUrl() const;
  std::vector<std::string> ProbeUrls() const;  // both probes, China first
  std::string StorePageUrl() const;
  std::string UserAgreementUrl() const;
  std::string PrivacyPolicyUrl() const;
  std::string Channel() const;
  std::string AppVersion() const;
  std::string CryptKey() const;
  std::string MessageKey() const;
  // True when entered is exactly the configured gift code (case matters). Only its digest is
  // kept; the comparison does not leak where a wrong code differs.
  bool CheckGiftCode(const std::string& entered) const;
  // The digest to put under "gift.codeDigest" for a new gift code.
  static std::string GiftCodeDigest(const std::string& code);
  std::string AdAppId() const;
  std::string RewardedVideoAdUnitId() const;
  std::string AnalyticsAppId() const;
  std::string ClientId() const;
  std::string IosAppId() const;
  std::filesystem::path DataDir() const;    // empty when not set
  // The setting when given, else the content folder platform::FindContentDir finds (empty if none).
  std::filesystem::path AssetsDir() const;

private:
  std::map<std::string, std::string> values_;
  std::optional<std::filesystem::path> sourceFile_;
};

}  // namespace platform
