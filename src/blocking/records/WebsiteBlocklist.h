#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "blocking/records/WebsiteFilter.h"
#include "platform/foundation/SharedList.h"

namespace tidewell {

// A user's blocklist: their own sites plus the catalogue filters it selects.
struct WebsiteBlocklist {
    std::string id{};
    std::optional<std::string> name{};
    // Shared by every copy of the blocklist: the store, its snapshots, the
    // routines' rows and the kept enforcement snapshot all pass it on.
    platform::SharedList<std::string> urls{};
    std::vector<std::string> selectedFilters{};
    // Copies carried inside the blocklist document; blocking reads the catalogue instead.
    std::vector<WebsiteFilter> filters{};

    static WebsiteBlocklist fromJsonObject(platform::JsonObjectDecoder& object);
    // The backend's form, which `fromJsonObject` reads back.
    nlohmann::json toJson() const;

    bool operator==(const WebsiteBlocklist&) const = default;
};

// How many distinct catalogue filters the blocklists select; the filter
// copies they carry are not counted.
std::size_t selectedFilterCount(const std::vector<WebsiteBlocklist>& blocklists);

}  // namespace tidewell
