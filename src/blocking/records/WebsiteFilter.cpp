/*
 * Converts catalogue filters to and from JSON; an absent name decodes as empty and is always
 * written back, while category is written only when present.
 */
#include "blocking/records/WebsiteFilter.h"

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

nlohmann::json WebsiteFilter::toJson() const {
    nlohmann::json object{{"_id", id}, {"name", name}, {"urls", urls}};
    if (category) object["category"] = *category;
    return object;
}

}  // namespace tidewell
