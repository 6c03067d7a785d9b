/*
 * Decodes a filter from JSON: "_id" is required, a missing name becomes "" and missing URLs an
 * empty list, and the category may be absent.
 */
#include "blocking/WebsiteFilter.h"

#include "platform/foundation/JsonDecoder.h"

namespace tidewell {

WebsiteFilter WebsiteFilter::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .id = object.required<std::string>("_id"),
        .name = object.optional<std::string>("name", ""),
        .urls = object.optional<std::vector<std::string>>("urls", {}),
        .category = object.optional<std::string>("category"),
    };
}

}  // namespace tidewell
