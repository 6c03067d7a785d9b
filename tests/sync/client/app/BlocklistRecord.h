#pragma once

#include "platform/foundation/JsonDecoder.h"

#include <optional>
#include <string>

namespace tidewell::testing {

// A small record the app-facing client decodes in tests.
struct BlocklistRecord {
    std::string id;
    std::optional<std::string> name;

    static BlocklistRecord fromJsonObject(platform::JsonObjectDecoder& object) {
        return {object.required<std::string>("_id"), object.optional<std::string>("name")};
    }
    friend bool operator==(const BlocklistRecord&, const BlocklistRecord&) = default;
};

}  // namespace tidewell::testing
