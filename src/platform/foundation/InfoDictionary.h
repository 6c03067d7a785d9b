#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// The application's Info dictionary: build-time settings such as the version
// ("CFBundleShortVersionString") and the deployment ("TWConvexURL"). The program
// fills it from its build; tests fill their own.
class InfoDictionary final {
public:
    InfoDictionary() = default;
    explicit InfoDictionary(std::map<std::string, std::string, std::less<>> entries) : entries_(std::move(entries)) {}

    std::optional<std::string> string(std::string_view key) const {
        const auto found = entries_.find(key);
        if (found == entries_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace tidewell::platform
