// The settings file: read over the built-in defaults from a real file, then every accessor used.
//
// Input: the file's bytes.
// Holds: the reader either merges the file or throws SettingsError and changes nothing; every value it
// keeps writes back (as a flat object of texts, null for a built-in value it removed) to a file that
// reads to the very same settings; no
// accessor, the check of the values or the masked dump throws anything but SettingsError.
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "platform/Settings.h"

namespace {

void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void UseEveryAccessor(const platform::Settings& s) {
    try {
        s.Validate();
    } catch (const platform::SettingsError&) {
    }
    s.Dump();
    s.UnknownKeys();
    s.ServerBaseUrl();
    s.TimeServiceUrl();
    s.ProbeUrls();
    s.StorePageUrl();
    s.UserAgreementUrl();
    s.PrivacyPolicyUrl();
    s.Channel();
    s.AppVersion();
    s.CheckGiftCode("霜原");
    s.DataDir();
    s.AssetsDir();
    for (const auto& key : s.Keys()) {
        s.GetInt(key, -1);
        s.GetBool(key, false);
        s.GetDouble(key, 0.5);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fkfuzz::ProcessTempDir dir("fk-fuzz-settings-", fkfuzz::FastTempBase());
    const auto file = dir.Path() / "settings.json";
    WriteFile(file, fkfuzz::AsText(data, size));

    platform::Settings settings;
    const std::string defaults = settings.Dump();
    try {
        settings.LoadFile(file, true);
    } catch (const platform::SettingsError&) {
        FK_FUZZ_CHECK(settings.Dump() == defaults, "a refused file changed the settings");
        return 0;
    }
    UseEveryAccessor(settings);

    nlohmann::json flat = nlohmann::json::object();
    for (const auto& key : settings.Keys()) flat[key] = settings.GetString(key);
    // A built-in value the file removed (with null) is removed again the same way.
    for (const auto& key : platform::Settings().Keys()) {
        if (!settings.Has(key)) flat[key] = nullptr;
    }
    std::string written;
    try {
        written = flat.dump();
    } catch (const nlohmann::json::exception&) {
        return 0;  // a value that is not UTF-8 cannot be written back as JSON text
    }
    WriteFile(file, written);
    platform::Settings again;
    try {
        again.LoadFile(file, true);
    } catch (const platform::SettingsError& error) {
        FK_FUZZ_CHECK(false, std::string("the written settings do not read: ") + error.what());
    }
    FK_FUZZ_CHECK(again.Keys() == settings.Keys(), "the keys changed on the way back");
    for (const auto& key : settings.Keys()) {
        FK_FUZZ_CHECK(again.GetString(key) == settings.GetString(key), "the value of " + key + " changed");
    }
    return 0;
}
