/*
 * Holds the program's settings as one flat map from dotted key to text and turns that text into
 * numbers, flags, addresses or paths when asked. Values come in layers: the constructor fills in
 * built-in ones, a JSON file is merged over them, and command-line overrides go on last. Loading
 * and setting do not check what the values mean; Validate() does that as a separate call, on the
 * final state. The getters fall back to the caller's default when a key is absent, and the numeric
 * and boolean ones also when its text does not parse.
 */
#include "platform/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fk_build_settings.h"
#include "platform/Native.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// Digest of the built-in gift code; a different code goes into the settings as its digest.
constexpr const char* kDefaultGiftCodeDigest =
    "536a2f8a11e719622dbe9c89f917c4f6ecafb7e176075a91e73cabf942d3faef";

// Nested objects become dotted keys: {"a": {"b": 5}} stores "5" under "a.b". An array has no text
// form here and is refused. `out` may be half changed when this throws, so callers pass a copy.
void Flatten(const nlohmann::json& node, const std::string& prefix, const std::string& origin,
             std::map<std::string, std::string>& out) {
  for (const auto& [name, value] : node.items()) {
    const std::string key = prefix.empty() ? name : prefix + "." + name;
    if (value.is_object()) {
      Flatten(value, key, origin, out);
    } else if (value.is_string()) {
      out[key] = value.get<std::string>();
    } else if (value.is_boolean()) {
      out[key] = value.get<bool>() ? "true" : "false";
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
      out[key] = value.dump();
    } else if (value.is_number_float()) {
      // The classic locale keeps the point as decimal sign, which GetDouble() needs to read it
      // back, and 17 significant digits let a double survive the round trip: 0.1 becomes
      // "0.10000000000000001".
      std::ostringstream text;
      text.imbue(std::locale::classic());
      text.precision(17);
      text << value.get<double>();
      out[key] = text.str();
    } else if (value.is_null()) {
      // null removes the key, even one with a built-in value, so getters then return their
      // caller's default.
      out.erase(key);
    } else {
      throw SettingsError("settings " + origin + ": \"" + key + "\" must be a single value");
    }
  }
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsHttpUrl(const std::string& url) {
  return (StartsWith(url, "http://") && url.size() > 7) ||
         (StartsWith(url, "https://") && url.size() > 8);
}

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

// This table also defines which keys are known: KnownKeys() reads it from a fresh object, so a new
// setting needs an entry here or UnknownKeys() reports it. Numbers and flags are kept as text like
// the rest.
Settings::Settings() {
  values_ = {
      {kServerBaseUrl, FK_BUILD_SERVER_BASE_URL},
      {kTimeServiceUrl, FK_BUILD_TIME_SERVICE_URL},
      {kProbeUrlChina, "https://www.baidu.com/"},
      {kProbeUrlWorld, "https://www.bing.com/"},
      {kStorePageUrl, "https://frostknight.example.com/download"},
      // Empty: the copies shipped with the game (assets/docs/) are shown.
      {kUserAgreementUrl, ""},
      {kPrivacyPolicyUrl, ""},
      {kChannel, FK_BUILD_CHANNEL},
      {kAppVersion, FK_BUILD_APP_VERSION},
      {kCryptKey, FK_BUILD_CRYPT_KEY},
      {kMessageKey, FK_BUILD_MESSAGE_KEY},
      {kGiftCodeDigest, kDefaultGiftCodeDigest},
      {kAdAppId, ""},
      {kRewardedVideoAdUnitId, ""},
      {kAnalyticsAppId, ""},
      {kClientId, ""},
      {kIosAppId, ""},
      {kDataDir, ""},
      {kAssetsDir, ""},
      {kWindowWidth, "1280"},
      {kWindowHeight, "720"},
      {kNativeAntiAddictionCodes, ""},
      {kNativeSponsorVideoSeconds, "15"},
      {kNativeSponsorVideoFill, "true"},
  };
}

const std::vector<std::string>& Settings::KnownKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    // Looping over a member of a temporary is sound because the reference held by the loop keeps
    // the whole Settings object alive until the loop ends.
    for (const auto& entry : Settings().values_) out.push_back(entry.first);
    return out;
  }();
  return keys;
}

// Loading and Set() accept any key, so a misspelt one is stored without complaint; this is how a
// caller can find it.
std::vector<std::string> Settings::UnknownKeys() const {
  const auto& known = KnownKeys();
  std::vector<std::string> unknown;
  for (const auto& entry : values_) {
    if (std::find(known.begin(), known.end(), entry.first) == known.end()) unknown.push_back(entry.first);
  }
  return unknown;
}

std::filesystem::path Settings::DefaultFile() { return ConfigDir() / "settings.json"; }

// Runs in two passes: the options are read completely, then the file is loaded and the overrides
// applied. An override therefore beats the file even when it stands before --config. Throws
// SettingsError for a missing value or a bad file; it does not call Validate().
Settings Settings::FromCommandLine(const std::vector<std::string>& args,
                                   std::vector<std::string>* rest) {
  std::optional<std::filesystem::path> configFile;
  std::vector<std::pair<std::string, std::string>> overrides;

  auto valueOf = [&](std::size_t& i, const std::string& option) -> std::string {
    const std::string& arg = args[i];
    const auto equals = arg.find('=');
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos) return arg.substr(equals + 1);
    if (i + 1 >= args.size()) throw SettingsError("option " + option + " needs a value");
    return args[++i];
  };
  auto optionName = [](const std::string& arg) {
    const auto equals = arg.find('=');
    return equals == std::string::npos ? arg : arg.substr(0, equals);
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string name = optionName(args[i]);
    if (name == "--config") {
      configFile = valueOf(i, name);
    } else if (name == "--set") {
      // "--set key=value" (the "=" inside the value belongs to the pair).
      std::string pair;
      if (args[i] == "--set") {
        if (i + 1 >= args.size()) throw SettingsError("option --set needs key=value");
        pair = args[++i];
      } else {
        pair = args[i].substr(std::string("--set=").size());
      }
      // Split at the first "=", so "a=b=c" sets "a" to "b=c". An empty value is allowed, an empty
      // key is not.
      const auto equals = pair.find('=');
      if (equals == std::string::npos || equals == 0) {
        throw SettingsError("option --set needs key=value, got \"" + pair.substr(0, equals) + "\"");
      }
      overrides.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    } else if (name == "--server") {
      overrides.emplace_back(kServerBaseUrl, valueOf(i, name));
    } else if (name == "--data-dir") {
      overrides.emplace_back(kDataDir, valueOf(i, name));
    } else if (name == "--assets") {
      overrides.emplace_back(kAssetsDir, valueOf(i, name));
    } else if (rest != nullptr) {
      rest->push_back(args[i]);
    }
  }

  Settings settings;
  // A file named by the user must exist; the default one may be absent, which leaves the built-in
  // values.
  if (configFile) {
    settings.LoadFile(*configFile, true);
  } else {
    settings.LoadFile(DefaultFile(), false);
  }
  // Applied in command-line order, so the last of several values for one key wins.
  for (const auto& [key, value] : overrides) settings.Set(key, value);
  return settings;
}

void Settings::LoadFile(const std::filesystem::path& file, bool mustExist) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    if (mustExist) throw SettingsError("settings file " + file.string() + " does not exist");
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SettingsError("settings file " + file.string() + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  LoadJsonText(text.str(), "file " + file.string());
  // Set after the text was accepted, so a file that fails to load is not recorded as the source.
  sourceFile_ = file;
}

void Settings::LoadJsonText(const std::string& text, const std::string& origin) {
  nlohmann::json root;
  try {
    // parse_error derives from exception, so its handler has to come first to report the byte
    // position.
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw SettingsError("settings " + origin + " is not valid JSON (byte " +
                        std::to_string(error.byte) + ")");
  } catch (const nlohmann::json::exception&) {
    // The parser's other refusals, such as a number too large for any number type.
    throw SettingsError("settings " + origin + " is not valid JSON (a value out of range)");
  }
  if (!root.is_object()) throw SettingsError("settings " + origin + " must hold one JSON object");
  // Flatten() works on a copy because it can throw midway. Keys the text does not mention keep
  // their present values.
  std::map<std::string, std::string> merged = values_;
  Flatten(root, "", origin, merged);
  values_ = std::move(merged);  // all or nothing
}

void Settings::Set(const std::string& key, const std::string& value) { values_[key] = value; }

bool Settings::Has(const std::string& key) const { return values_.count(key) != 0; }

std::string Settings::GetString(const std::string& key, const std::string& defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

// The whole text must be one number in range: "12px", " 12", "+12" and values beyond 64 bits all
// give the default.
std::int64_t Settings::GetInt(const std::string& key, std::int64_t defaultValue) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  std::int64_t value = 0;
  const std::string& text = it->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return defaultValue;
  return value;
}

// Case does not matter. A word outside the two lists gives the default rather than false.
bool Settings::GetBool(const std::string& key, bool defaultValue) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const std::string text = Lower(it->second);
  if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "0" || text == "no" || text == "off") return false;
  return defaultValue;
}

// from_chars ignores the locale, so "1.5" reads the same on each system; trailing characters give
// the default, as in GetInt().
double Settings::GetDouble(const std::string& key, double defaultValue) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  double value = 0;
  const std::string& text = it->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return defaultValue;
  return value;
}

std::vector<std::string> Settings::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  return keys;
}

bool Settings::IsSecret(const std::string& key) {
  if (key == kCryptKey || key == kMessageKey || key == kGiftCodeDigest) return true;
  // Keys added later that look like secrets are masked too.
  const std::string lower = Lower(key);
  // The word must end the key: "apiToken" is masked, "tokenCount" is not. rfind gives the last
  // occurrence, the one that could reach the end.
  for (const char* word : {"key", "secret", "password", "token", "digest"}) {
    const auto at = lower.rfind(word);
    if (at != std::string::npos && at + std::string(word).size() == lower.size()) return true;
  }
  return false;
}

std::string Settings::Dump() const {
  std::string out;
  for (const auto& [key, value] : values_) {
    out += key;
    out += " = ";
    // A fixed number of stars, so not even the length of a secret shows.
    out += IsSecret(key) ? std::string("******") : value;
    out += '\n';
  }
  return out;
}

// Throws SettingsError at the first bad setting, naming the key but not its value, which may be
// secret. Call it after all layers are in, since a later Set() is not checked.
void Settings::Validate() const {
  const std::string crypt = CryptKey();
  bool asciiKey = crypt.size() == 16;
  // The range 0x21 to 0x7e leaves out the space and control characters; bytes of multi-byte
  // characters fail as well.
  for (char c : crypt) asciiKey = asciiKey && c >= 0x21 && c <= 0x7e;
  if (!asciiKey) throw SettingsError(std::string("setting ") + kCryptKey + " must be 16 ASCII characters");
  const std::string message = MessageKey();
  bool hexKey = message.size() == 32;
  for (char c : message) hexKey = hexKey && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
  if (!hexKey) {
    throw SettingsError(std::string("setting ") + kMessageKey + " must be 32 upper-case hexadecimal digits");
  }
  // Lowered first, so a digest written in upper case passes here and in CheckGiftCode(). The
  // message key above gets no such leniency.
  const std::string gift = Lower(GetString(kGiftCodeDigest));
  bool hexDigest = gift.size() == 64;
  for (char c : gift) hexDigest = hexDigest && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!hexDigest) {
    throw SettingsError(std::string("setting ") + kGiftCodeDigest + " must be a SHA-256 digest (64 hex digits)");
  }
  for (const char* key : {kServerBaseUrl, kTimeServiceUrl, kProbeUrlChina, kProbeUrlWorld}) {
    // Read without a default, so an address removed by null comes back empty and is refused.
    if (!IsHttpUrl(GetString(key))) {
      throw SettingsError(std::string("setting ") + key + " must be an http:// or https:// address");
    }
  }
  for (const char* key : {kWindowWidth, kWindowHeight}) {
    // With -1 as default, a missing or unreadable size falls below 1, and the one range test
    // covers it.
    const auto size = GetInt(key, -1);
    if (size < 1 || size > 16384) throw SettingsError(std::string("setting ") + key + " must be a size in pixels");
  }
}

std::string Settings::ServerBaseUrl() const {
  std::string url = GetString(kServerBaseUrl, FK_BUILD_SERVER_BASE_URL);
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}
// The build value steps in when the key is absent, as after a null in the file. A value set to
// empty stays empty.
std::string Settings::TimeServiceUrl() const { return GetString(kTimeServiceUrl, FK_BUILD_TIME_SERVICE_URL); }
std::vector<std::string> Settings::ProbeUrls() const {
  return {GetString(kProbeUrlChina), GetString(kProbeUrlWorld)};
}
std::string Settings::StorePageUrl() const { return GetString(kStorePageUrl); }
std::string Settings::UserAgreementUrl() const { return GetString(kUserAgreementUrl); }
std::string Settings::PrivacyPolicyUrl() const { return GetString(kPrivacyPolicyUrl); }
std::string Settings::Channel() const { return GetString(kChannel, FK_BUILD_CHANNEL); }
std::string Settings::AppVersion() const { return GetString(kAppVersion, FK_BUILD_APP_VERSION); }
std::string Settings::CryptKey() const { return GetString(kCryptKey, FK_BUILD_CRYPT_KEY); }
std::string Settings::MessageKey() const { return GetString(kMessageKey, FK_BUILD_MESSAGE_KEY); }

// Hashes the exact bytes: case and surrounding spaces count, so a caller wanting leniency must
// tidy the code first.
std::string Settings::GiftCodeDigest(const std::string& code) { return Sha256Hex(code); }

bool Settings::CheckGiftCode(const std::string& entered) const {
  if (entered.empty()) return false;
  // The computed digest is in lower case and the comparison is exact, so the stored one is lowered
  // to match.
  return ConstantTimeEquals(GiftCodeDigest(entered), Lower(GetString(kGiftCodeDigest)));
}

std::string Settings::AdAppId() const { return GetString(kAdAppId); }
std::string Settings::RewardedVideoAdUnitId() const { return GetString(kRewardedVideoAdUnitId); }
std::string Settings::AnalyticsAppId() const { return GetString(kAnalyticsAppId); }
std::string Settings::ClientId() const { return GetString(kClientId); }
std::string Settings::IosAppId() const { return GetString(kIosAppId); }

// Inside the class this name hides platform::DataDir(). It returns the setting as written, without
// the XDG fallback.
std::filesystem::path Settings::DataDir() const { return GetString(kDataDir); }

// Searches the file system on each call unless the setting names a folder. The path is empty when
// nothing was found; call FindContentDir() directly to learn where it looked.
std::filesystem::path Settings::AssetsDir() const { return FindContentDir(GetString(kAssetsDir)).path; }

}  // namespace platform
