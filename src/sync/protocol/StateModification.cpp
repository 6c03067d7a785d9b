/*
 * Parses one state modification object, tagged QueryUpdated, QueryFailed or QueryRemoved, into a
 * StateModification. Each reader checks its keys against a rule table, converts nested JSON values
 * to Value, and returns the first error it meets. Each of the three kinds requires a queryId.
 */
#include "sync/protocol/StateModification.h"

#include "sync/protocol/JsonReader.h"
#include "sync/protocol/ObjectReader.h"

namespace tidewell::sync {

namespace {

constexpr KeyRule query_id_rule{"queryId", JsonShape::u32, Presence::required, "QueryId"};
// This rule is shared by the updated and failed readers. It uses Presence::optional, not the
// optional_null_kept used for the journal of an Add.
constexpr KeyRule journal_rule{"journal", JsonShape::string, Presence::optional};

ProtocolResult<StateModification> read_updated(Json::object_t& object) {
    static constexpr std::array rules{
        query_id_rule,
        KeyRule{"value", JsonShape::any, Presence::required},
        log_lines_rule,
        journal_rule,
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [query_id, value, log_lines, journal] = *slots;
    // The value is moved out of the object into Value::from_json, and a value that does not
    // convert fails the whole modification.
    auto converted = Value::from_json(std::move(*value));
    if (!converted) return pass_error(converted);
    return StateModification{StateModification::QueryUpdated{
        .query_id = QueryId{u32_of(*query_id)},
        .value = std::move(*converted),
        .log_lines = LogLinesMessage{take_strings(*log_lines)},
        .journal = take_optional_string(journal),
    }};
}

ProtocolResult<StateModification> read_failed(Json::object_t& object) {
    static constexpr std::array rules{
        query_id_rule, KeyRule{"errorMessage", JsonShape::string, Presence::required},     log_lines_rule,
        journal_rule,  KeyRule{"errorData", JsonShape::any, Presence::optional_null_kept},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [query_id, error_message, log_lines, journal, error_data] = *slots;
    std::optional<Value> data;
    // Error data that is present, even as null, is converted. A failed conversion rejects the
    // modification rather than dropping the data.
    if (error_data) {
        auto converted = Value::from_json(std::move(*error_data));
        if (!converted) return pass_error(converted);
        data = std::move(*converted);
    }
    return StateModification{StateModification::QueryFailed{
        .query_id = QueryId{u32_of(*query_id)},
        .error_message = take_string(*error_message),
        .log_lines = LogLinesMessage{take_strings(*log_lines)},
        .journal = take_optional_string(journal),
        .error_data = std::move(data),
    }};
}

ProtocolResult<StateModification> read_removed(Json::object_t& object) {
    static constexpr std::array rules{query_id_rule};
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    // queryId is the only key this reader asks for.
    return StateModification{StateModification::QueryRemoved{QueryId{u32_of(*(*slots)[0])}}};
}

}  // namespace

ProtocolResult<StateModification> StateModification::try_from(Json value) {
    if (!value.is_object())
        return std::unexpected(invalid_type_error(value, "internally tagged enum StateModificationJson"));
    auto& object = value.get_ref<Json::object_t&>();
    const auto tag = read_tag(object, "type", {"QueryUpdated", "QueryFailed", "QueryRemoved"});
    if (!tag) return pass_error(tag);
    switch (*tag) {
        case 0:
            return read_updated(object);
        case 1:
            return read_failed(object);
        // Index 2, QueryRemoved, and any other index that read_tag returns go to read_removed.
        default:
            return read_removed(object);
    }
}

}  // namespace tidewell::sync
