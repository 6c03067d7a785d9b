/*
 * Converts one change of the query set to and from a JSON object whose "type" is "Add" or
 * "Remove". Writing an Add first reads the stored argument text back as JSON, so invalid text
 * fails the write. Reading picks a reader by tag, checks keys against that reader's rule table,
 * and passes on the first error.
 */
#include "sync/protocol/QuerySetModification.h"

#include "sync/protocol/JsonReader.h"
#include "sync/protocol/ObjectReader.h"

namespace tidewell::sync {

namespace {

ProtocolResult<Json> write(const QuerySetModification::Add& add) {
    const auto& query = add.query;
    auto args = query.args.to_json();
    if (!args) return pass_error(args);
    Json object = Json::object();
    object["args"] = std::move(*args);
    object["type"] = "Add";
    object["queryId"] = query.query_id.value;
    object["udfPath"] = query.udf_path.into_string();
    // The nested journal maps to JSON in three ways: no journal leaves the key out, a journal
    // without text writes null, and text writes a string.
    if (query.journal) object["journal"] = query.journal->has_value() ? Json(**query.journal) : Json(nullptr);
    if (query.component_path) object["componentPath"] = *query.component_path;
    return object;
}

ProtocolResult<Json> write(const QuerySetModification::Remove& remove) {
    Json object = Json::object();
    object["type"] = "Remove";
    object["queryId"] = remove.query_id.value;
    return object;
}

// Every key of an "Add" is optional: a missing query id is 0 and a missing
// path is the empty text, which the path parser then refuses.
ProtocolResult<QuerySetModification> read_add(Json::object_t& object) {
    // The journal rule keeps an explicit null, so that a null journal can be told apart from a
    // missing one.
    static constexpr std::array rules{
        KeyRule{"args", JsonShape::any, Presence::optional},
        KeyRule{"queryId", JsonShape::u32, Presence::optional, "QueryId"},
        KeyRule{"udfPath", JsonShape::string, Presence::optional},
        KeyRule{"journal", JsonShape::string, Presence::optional_null_kept},
        KeyRule{"componentPath", JsonShape::string, Presence::optional},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [args, query_id, udf_path, journal, component_path] = *slots;
    auto path = UdfPath::from_str(udf_path ? udf_path->get_ref<const std::string&>() : std::string());
    if (!path) return pass_error(path);
    // A missing "args" key becomes the text null. A present one is rewritten in compact form, so
    // its original spacing is not kept.
    auto serialized = args ? SerializedArgs::from_json(*args) : SerializedArgs("null");
    if (!serialized) return pass_error(serialized);
    Query query{
        .query_id = QueryId{query_id ? u32_of(*query_id) : 0},
        .udf_path = std::move(*path),
        .args = std::move(*serialized),
        .journal = std::nullopt,
        .component_path = take_optional_string(component_path),
    };
    // Both branches have type std::optional<std::string>, so a null journal engages the outer
    // optional with an empty inner one, matching the null that write emits. Assigning std::nullopt
    // directly would instead clear the outer optional.
    if (journal) query.journal = journal->is_null() ? std::nullopt : std::optional(take_string(*journal));
    return QuerySetModification{QuerySetModification::Add{std::move(query)}};
}

ProtocolResult<QuerySetModification> read_remove(Json::object_t& object) {
    static constexpr std::array rules{
        KeyRule{"args", JsonShape::any, Presence::optional},
        KeyRule{"queryId", JsonShape::u32, Presence::required, "QueryId"},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    // Slot 1 is queryId, which the rules require, so it is present here. An args key is accepted
    // and dropped.
    return QuerySetModification{QuerySetModification::Remove{QueryId{u32_of(*(*slots)[1])}}};
}

}  // namespace

ProtocolResult<Json> QuerySetModification::to_json() const {
    return std::visit([](const auto& modification) { return write(modification); }, content);
}

ProtocolResult<QuerySetModification> QuerySetModification::try_from(Json value) {
    if (!value.is_object()) return std::unexpected(invalid_type_error(value, "struct QuerySetModificationJson"));
    auto& object = value.get_ref<Json::object_t&>();
    const auto tag = read_tag(object, "type", {"Add", "Remove"});
    if (!tag) return pass_error(tag);
    // Index 0 is Add, and any other index from read_tag goes to read_remove.
    return *tag == 0 ? read_add(object) : read_remove(object);
}

}  // namespace tidewell::sync
