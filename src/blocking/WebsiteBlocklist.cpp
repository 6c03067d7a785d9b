/*
 * Decodes a blocklist from its JSON object: "_id" is required and the name may be absent, while
 * missing URL, selected-filter and filter lists decode as empty.
 */
#include "blocking/WebsiteBlocklist.h"

#include "platform/foundation/JsonDecoder.h"

namespace tidewell {

WebsiteBlocklist WebsiteBlocklist::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .id = object.required<std::string>("_id"),
        .name = object.optional<std::string>("name"),
        .urls = object.optional<std::vector<std::string>>("urls", {}),
        .selectedFilters = object.optional<std::vector<std::string>>("selectedFilters", {}),
        .filters = object.optional<std::vector<WebsiteFilter>>("filters", {}),
    };
}

} // namespace tidewell
