#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell::platform {

// One Info-dictionary value. Lists and dictionaries are not kept: nothing
// reads inside them.
using InfoValue = std::variant<std::string, bool, std::int64_t, double>;

// The application's Info dictionary: build-time settings such as the version
// ("CFBundleShortVersionString") and the build environment
// ("TWBuildEnvironment"). The program reads its own from the "Info.json" file
// built beside it; tests fill their own.
class InfoDictionary final {
public:
    InfoDictionary() = default;
    explicit InfoDictionary(std::map<std::string, InfoValue, std::less<>> entries) : entries_(std::move(entries)) {}

    // The members of a JSON object; nothing when the file cannot be read or
    // holds anything else. Members that are lists, objects or null are left out.
    static std::optional<InfoDictionary> fromJsonFile(const std::filesystem::path& path);

    // The running program's dictionary, read once; empty when its file is
    // missing or unreadable.
    static const InfoDictionary& main();

    const InfoValue* object(std::string_view key) const {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }

    // The value when it is a string.
    std::optional<std::string> string(std::string_view key) const {
        const auto* value = object(key);
        if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
        return std::get<std::string>(*value);
    }

private:
    std::map<std::string, InfoValue, std::less<>> entries_;
};

}  // namespace tidewell::platform
