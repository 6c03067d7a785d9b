// Reads arbitrary text as a Convex value. Whatever reads must write back to
// JSON that reads as the same value, through its compact text as well.
#include "support/fuzz/FuzzDriver.h"
#include "sync/protocol/Json.h"
#include "sync/protocol/Value.h"

void tidewell::fuzzing::fuzzOneInput(std::string_view input) {
    using namespace tidewell::sync;
    auto json = parse_json_text(input);
    if (!json) return;
    const auto value = Value::from_json(std::move(*json));
    if (!value) {
        require(!value.error().message.empty(), "a refused value says why");
        return;
    }

    const Json written = value->to_json();
    const auto read_back = Value::from_json(written);
    require(read_back && *read_back == *value, "the written JSON reads as the same value");

    const auto text = to_compact_text(written);
    require(text.has_value(), "the written JSON has a compact text");
    auto reparsed_json = parse_json_text(*text);
    require(reparsed_json.has_value(), "the compact text parses");
    const auto reparsed = Value::from_json(std::move(*reparsed_json));
    require(reparsed && reparsed->cmp(*value) == 0, "the compact text reads as the same value");

    require(!value->export_json().dump().empty(), "the value exports");
}
