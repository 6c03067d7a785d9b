#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tidewell::platform {
class JsonObjectDecoder;
}

namespace tidewell {

// A catalogue filter: a named group of sites that blocklists can select.
struct WebsiteFilter {
    std::string id{};
    std::string name{};
    std::vector<std::string> urls{};
    std::optional<std::string> category{};

    static WebsiteFilter fromJsonObject(platform::JsonObjectDecoder& object);
    // The backend's form, which `fromJsonObject` reads back.
    nlohmann::json toJson() const;

    bool operator==(const WebsiteFilter&) const = default;
};

}  // namespace tidewell
