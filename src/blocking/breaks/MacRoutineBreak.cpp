/*
 * Turns a routine break into JSON text and back. jsonText builds an object from the five fields
 * and dumps it compactly. fromJsonText hands the text to the platform decoder, which calls
 * fromJsonObject to read each required key.
 */
#include "blocking/breaks/MacRoutineBreak.h"

#include "platform/foundation/JsonDecoder.h"

#include <nlohmann/json.hpp>

namespace tidewell {

std::expected<std::string, std::string> MacRoutineBreak::jsonText() const {
    const nlohmann::json json = {
        {"id", id},
        {"scheduledSessionIds", scheduledSessionIds},
        {"routineNames", routineNames},
        {"startedAtEpochMs", startedAtEpochMs},
        {"endsAtEpochMs", endsAtEpochMs},
    };
    // dump throws type_error on a string that is not valid UTF-8; the error's text becomes the
    // unexpected value.
    try {
        return json.dump();
    } catch (const nlohmann::json::type_error& error) {
        return std::unexpected(error.what());
    }
}

std::optional<MacRoutineBreak> MacRoutineBreak::fromJsonText(std::string_view text) {
    auto decoded = platform::decodeJsonText<MacRoutineBreak>(text);
    // Any decoding failure, whether a missing key or a wrong type, gives nothing, and the reason
    // is dropped.
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

MacRoutineBreak MacRoutineBreak::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .id = object.required<std::string>("id"),
        .scheduledSessionIds = object.required<std::vector<std::string>>("scheduledSessionIds"),
        .routineNames = object.required<std::vector<std::string>>("routineNames"),
        .startedAtEpochMs = object.required<double>("startedAtEpochMs"),
        .endsAtEpochMs = object.required<double>("endsAtEpochMs"),
    };
}

}  // namespace tidewell
