/*
 * Converts blocklists to and from the backend's JSON and counts the distinct catalogue filters a
 * set of blocklists selects. Only _id is required; absent urls, selectedFilters and filters decode
 * as empty lists, and urls is wrapped in a SharedList.
 */
#include "blocking/records/WebsiteBlocklist.h"

#include <set>
#include <string_view>

#include "platform/foundation/FirstOfEach.h"
#include "platform/foundation/JsonDecoder.h"

namespace tidewell {

WebsiteBlocklist WebsiteBlocklist::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .id = object.required<std::string>("_id"),
        .name = object.optional<std::string>("name"),
        .urls = platform::SharedList<std::string>(object.optional<std::vector<std::string>>("urls", {})),
        .selectedFilters = platform::firstOfEach(object.optional<std::vector<std::string>>("selectedFilters", {})),
        .filters =
            platform::firstOfEach(object.optional<std::vector<WebsiteFilter>>("filters", {}), &WebsiteFilter::id),
    };
}

nlohmann::json WebsiteBlocklist::toJson() const {
    nlohmann::json object{{"_id", id}, {"urls", urls.items()}, {"selectedFilters", selectedFilters}};
    // name is written only when present, but filters is always written, as an empty array when
    // there are none.
    if (name) object["name"] = *name;
    nlohmann::json filterObjects = nlohmann::json::array();
    for (const WebsiteFilter& filter : filters) filterObjects.push_back(filter.toJson());
    object["filters"] = std::move(filterObjects);
    return object;
}

std::size_t selectedFilterCount(const std::vector<WebsiteBlocklist>& blocklists) {
    // Views into the blocklists' strings, which outlive the call; selections {a, b} and {b, c}
    // count 3.
    std::set<std::string_view> filterIds;
    for (const WebsiteBlocklist& blocklist : blocklists) {
        filterIds.insert(blocklist.selectedFilters.begin(), blocklist.selectedFilters.end());
    }
    return filterIds.size();
}

}  // namespace tidewell
