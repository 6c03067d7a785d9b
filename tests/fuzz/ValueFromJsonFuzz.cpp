// Reads arbitrary text as a Convex value. Whatever reads must write back to
// JSON that reads as the same value, through its compact text as well.
#include "sync/protocol/Value.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

using tidewell::sync::Json;
using tidewell::sync::Value;

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return 0;
    const auto value = Value::from_json(std::move(json));
    if (!value) {
        require(!value.error().message.empty());
        return 0;
    }

    const Json written = value->to_json();
    const auto read_back = Value::from_json(written);
    require(read_back && *read_back == *value);

    const auto reparsed = Value::from_json(Json::parse(written.dump()));
    require(reparsed && reparsed->cmp(*value) == 0);

    require(!value->export_json().dump().empty());
    return 0;
}
