/*
 * Turns one JSON object from the server into a ServerMessage. try_from reads the "type" tag and
 * dispatches to one reader per kind. Each reader declares a rule table; read_keys checks the
 * object against it and returns one slot per rule in table order, which the reader destructures by
 * position. Nested parts are converted through their own try_from or from_json, and the first
 * failure anywhere is passed up unchanged, so no partly built message escapes.
 */
#include "sync/protocol/ServerMessage.h"

#include "sync/protocol/CounterText.h"
#include "sync/protocol/JsonReader.h"
#include "sync/protocol/ObjectReader.h"

namespace tidewell::sync {

namespace {

// These rules are shared by the mutation and action response readers, so both accept the same
// request id, success flag and result keys.
constexpr KeyRule request_id_rule{"requestId", JsonShape::u32, Presence::required};
constexpr KeyRule success_rule{"success", JsonShape::boolean, Presence::required};
constexpr KeyRule result_rule{"result", JsonShape::any, Presence::required};
// Present means error data, even when it is null.
constexpr KeyRule error_data_rule{"errorData", JsonShape::any, Presence::optional_null_kept};
constexpr KeyRule error_rule{"error", JsonShape::string, Presence::required};

// A successful result is a value; a failed one is an error text, with the
// application's error data when the key is there at all. Built in place: a
// moved temporary of the nested result trips a false uninitialised-use
// warning in GCC 12.
ProtocolResult<ResponseResult> read_result(bool success, Json& result, Json* error_data) {
    // On success the value is converted, and any error data is ignored.
    if (success) {
        auto value = Value::from_json(std::move(result));
        if (!value) return pass_error(value);
        // The first std::in_place builds the ProtocolResult's value directly. The second tag, like
        // std::unexpect below, picks which side of that ResponseResult is built.
        return ProtocolResult<ResponseResult>(std::in_place, std::in_place, std::move(*value));
    }
    // A failed response must carry its error text in "result", and any other JSON type fails the
    // whole message.
    if (!result.is_string()) return std::unexpected(invalid_type_error(result, "a string"));
    auto message = take_string(result);
    if (!error_data) {
        return ProtocolResult<ResponseResult>(std::in_place, std::unexpect,
                                              FunctionFailure{FunctionFailure::Message{std::move(message)}});
    }
    // The error data must itself convert to a Value, or the whole response fails rather than
    // falling back to a plain message.
    auto data = Value::from_json(std::move(*error_data));
    if (!data) return pass_error(data);
    return ProtocolResult<ResponseResult>(
        std::in_place, std::unexpect,
        FunctionFailure{FunctionFailure::ErrorData{std::move(message), std::move(*data)}});
}

ProtocolResult<ServerMessage> read_transition(Json::object_t& object) {
    // Versions may be any JSON shape here, since StateVersion::try_from decides what it accepts.
    static constexpr std::array rules{
        KeyRule{"startVersion", JsonShape::any, Presence::required},
        KeyRule{"endVersion", JsonShape::any, Presence::required},
        KeyRule{"modifications", JsonShape::array, Presence::required},
        KeyRule{"clientClockSkew", JsonShape::i64, Presence::optional},
        KeyRule{"serverTs", JsonShape::i64, Presence::optional},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [start_version, end_version, modifications, client_clock_skew, server_ts] = *slots;
    auto start = StateVersion::try_from(*start_version);
    if (!start) return pass_error(start);
    auto end = StateVersion::try_from(*end_version);
    if (!end) return pass_error(end);
    ServerMessage::Transition transition{
        .start_version = *start,
        .end_version = *end,
        .modifications = {},
        .client_clock_skew = std::nullopt,
        .server_ts = std::nullopt,
    };
    // Modifications are converted in wire order. The first bad one fails the whole transition, and
    // those already read are dropped.
    transition.modifications.reserve(modifications->size());
    for (auto& element : *modifications) {
        auto modification = StateModification::try_from(std::move(element));
        if (!modification) return pass_error(modification);
        transition.modifications.push_back(std::move(*modification));
    }
    if (server_ts) {
        // The server time is range-checked by Timestamp::try_from, while the clock skew is stored
        // as read.
        auto timestamp = Timestamp::try_from(i64_of(*server_ts));
        if (!timestamp) return pass_error(timestamp);
        transition.server_ts = *timestamp;
    }
    if (client_clock_skew) transition.client_clock_skew = i64_of(*client_clock_skew);
    return ServerMessage{std::move(transition)};
}

ProtocolResult<ServerMessage> read_mutation_response(Json::object_t& object) {
    // Like the action response rules, plus an optional "ts" text that carries the commit
    // timestamp.
    static constexpr std::array rules{
        request_id_rule, success_rule,    result_rule, KeyRule{"ts", JsonShape::string, Presence::optional},
        log_lines_rule,  error_data_rule,
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [request_id, success, result, ts, log_lines, error_data] = *slots;
    // The success flag decides how the result is read. error_data is passed as a pointer that is
    // null when the key was absent.
    auto response_result = read_result(success->get<bool>(), *result, error_data);
    if (!response_result) return pass_error(response_result);
    std::optional<Timestamp> commit_ts;
    if (ts) {
        // The timestamp arrives as text. It is parsed to a 64-bit counter and then checked by
        // Timestamp::try_from, and either failure rejects the response.
        auto counter = string_to_u64(ts->get_ref<const std::string&>());
        if (!counter) return pass_error(counter);
        auto timestamp = Timestamp::try_from(*counter);
        if (!timestamp) return pass_error(timestamp);
        commit_ts = *timestamp;
    }
    return ServerMessage{ServerMessage::MutationResponse{
        .request_id = u32_of(*request_id),
        .result = std::move(*response_result),
        .ts = commit_ts,
        .log_lines = LogLinesMessage{take_strings(*log_lines)},
    }};
}

ProtocolResult<ServerMessage> read_action_response(Json::object_t& object) {
    static constexpr std::array rules{request_id_rule, success_rule, result_rule, log_lines_rule, error_data_rule};
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [request_id, success, result, log_lines, error_data] = *slots;
    auto response_result = read_result(success->get<bool>(), *result, error_data);
    if (!response_result) return pass_error(response_result);
    return ServerMessage{ServerMessage::ActionResponse{
        .request_id = u32_of(*request_id),
        .result = std::move(*response_result),
        .log_lines = LogLinesMessage{take_strings(*log_lines)},
    }};
}

ProtocolResult<ServerMessage> read_fatal_error(Json::object_t& object) {
    static constexpr std::array rules{error_rule};
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    // The only key is the error text, in slot 0.
    return ServerMessage{ServerMessage::FatalError{take_string(*(*slots)[0])}};
}

ProtocolResult<ServerMessage> read_auth_error(Json::object_t& object) {
    static constexpr std::array rules{
        error_rule,
        KeyRule{"baseVersion", JsonShape::u32, Presence::optional},
        KeyRule{"authUpdateAttempted", JsonShape::boolean, Presence::optional},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [error, base_version, auth_update_attempted] = *slots;
    // Absent optional keys leave the matching fields empty.
    ServerMessage::AuthError auth_error;
    auth_error.error_message = take_string(*error);
    if (base_version) auth_error.base_version = u32_of(*base_version);
    if (auth_update_attempted) auth_error.auth_update_attempted = auth_update_attempted->get<bool>();
    return ServerMessage{std::move(auth_error)};
}

ProtocolResult<ServerMessage> read_transition_chunk(Json::object_t& object) {
    static constexpr std::array rules{
        KeyRule{"chunk", JsonShape::string, Presence::required},
        KeyRule{"partNumber", JsonShape::u32, Presence::required},
        KeyRule{"totalParts", JsonShape::u32, Presence::required},
        KeyRule{"transitionId", JsonShape::string, Presence::required},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [chunk, part_number, total_parts, transition_id] = *slots;
    // Each chunk is returned on its own. This reader does not relate part_number to total_parts or
    // join chunks together.
    return ServerMessage{ServerMessage::TransitionChunk{
        .chunk = take_string(*chunk),
        .part_number = u32_of(*part_number),
        .total_parts = u32_of(*total_parts),
        .transition_id = take_string(*transition_id),
    }};
}

}  // namespace

ProtocolResult<ServerMessage> ServerMessage::try_from(Json value) {
    if (!value.is_object())
        return std::unexpected(invalid_type_error(value, "internally tagged enum ServerMessageJson"));
    auto& object = value.get_ref<Json::object_t&>();
    // The order of this tag list fixes the case numbers below. It differs from the order of the
    // ServerMessage variant, so the two must not be mixed up.
    const auto tag = read_tag(
        object, "type",
        {"Transition", "MutationResponse", "ActionResponse", "FatalError", "AuthError", "TransitionChunk", "Ping"});
    if (!tag) return pass_error(tag);
    switch (*tag) {
        case 0:
            return read_transition(object);
        case 1:
            return read_mutation_response(object);
        case 2:
            return read_action_response(object);
        case 3:
            return read_fatal_error(object);
        case 4:
            return read_auth_error(object);
        case 5:
            return read_transition_chunk(object);
        default:
            // Reached for index 6, Ping, and no other key of the object is read.
            return ServerMessage{Ping{}};
    }
}

}  // namespace tidewell::sync
