/*
 * Renders protocol values as debug text through `DiagnosticWriter`. Each overload chooses a
 * `record` of named fields, a positional `tuple`, a bare `name` for empty cases, or a plain
 * `value`. Keys, tokens and personal identity details are wrapped in `Secret`. Text that is
 * already formatted, such as UUIDs, argument JSON and paths, is wrapped in `Unquoted` so the
 * writer shows it as is.
 */
#include "sync/protocol/Diagnostic.h"

#include "platform/foundation/Overloaded.h"

namespace tidewell::sync {

namespace {

using platform::Overloaded;

using Unquoted = DiagnosticWriter::Unquoted;
using Secret = DiagnosticWriter::Secret;

// The JSON facility's rendering of a value: its kind, then its compact text,
// which a value nested too deep to write replaces with a note.
std::string json_rendering(const Json& json) {
    // The depth check comes first because `dump` recurses. `dump` then writes compact text without
    // escaping non-ASCII, and replaces invalid UTF-8 instead of throwing.
    const auto text = nested_too_deep(json) ? nested_too_deep_error().error().message
                                            : json.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Wraps the text in its kind: JSON true becomes Bool(true) and the number 3 becomes Number(3),
    // while null shows only "Null".
    switch (json.type()) {
        case Json::value_t::null:
            return "Null";
        case Json::value_t::boolean:
            return "Bool(" + text + ")";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "Number(" + text + ")";
        case Json::value_t::string:
            return "String(" + text + ")";
        case Json::value_t::array:
            return "Array(" + text + ")";
        case Json::value_t::object:
            return "Object(" + text + ")";
        // Binary and discarded values leave the switch and fall through to the "Binary(...)"
        // wrapper below.
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    return "Binary(" + text + ")";
}

// A user's details other than the issuer name the person.
std::optional<Secret> personal(const std::optional<std::string>& field) {
    // An absent detail stays absent, so the writer shows no value rather than a redacted one.
    if (!field) return std::nullopt;
    return Secret{*field};
}

// Mutations and actions share their fields, so one template serves both and only the record name
// differs.
template <FunctionKind kind>
void write_request(DiagnosticWriter& writer, std::string_view name, const FunctionRequest<kind>& request) {
    writer.record(name, field("request_id", request.request_id), field("udf_path", request.udf_path),
                  field("args", request.args), field("component_path", request.component_path));
}

}  // namespace

// Each message variant becomes a record named after it, except Event, shown as a tuple of its
// ClientEvent.
void write_diagnostic(DiagnosticWriter& writer, const ClientMessage& message) {
    std::visit(Overloaded{
                   [&](const ClientMessage::Connect& connect) {
                       writer.record("Connect", field("session_id", connect.session_id),
                                     field("connection_count", connect.connection_count),
                                     field("last_close_reason", connect.last_close_reason),
                                     field("max_observed_timestamp", connect.max_observed_timestamp),
                                     field("client_ts", connect.client_ts));
                   },
                   [&](const ClientMessage::ModifyQuerySet& modify) {
                       writer.record("ModifyQuerySet", field("base_version", modify.base_version),
                                     field("new_version", modify.new_version),
                                     field("modifications", modify.modifications));
                   },
                   [&](const ClientMessage::Mutation& mutation) { write_request(writer, "Mutation", mutation); },
                   [&](const ClientMessage::Action& action) { write_request(writer, "Action", action); },
                   [&](const ClientMessage::Authenticate& authenticate) {
                       // The token is shown through the AuthenticationToken overload below, which
                       // redacts the key or token.
                       writer.record("Authenticate", field("base_version", authenticate.base_version),
                                     field("token", authenticate.token));
                   },
                   [&](const ClientMessage::Event& event) { writer.tuple("Event", event.event); },
               },
               message.content);
}

// The event JSON is first rendered with its kind, then passed unquoted so the writer does not
// quote that text again.
void write_diagnostic(DiagnosticWriter& writer, const ClientEvent& event) {
    const auto rendering = json_rendering(event.event);
    writer.record("ClientEvent", field("event_type", event.event_type), field("event", Unquoted{rendering}));
}

// Add shows the whole query positionally; Remove shows only the query id.
void write_diagnostic(DiagnosticWriter& writer, const QuerySetModification& modification) {
    std::visit(Overloaded{
                   [&](const QuerySetModification::Add& add) { writer.tuple("Add", add.query); },
                   [&](const QuerySetModification::Remove& remove) {
                       writer.record("Remove", field("query_id", remove.query_id));
                   },
               },
               modification.content);
}

// Each part of the query is shown as its own named field.
void write_diagnostic(DiagnosticWriter& writer, const Query& query) {
    writer.record("Query", field("query_id", query.query_id), field("udf_path", query.udf_path),
                  field("args", query.args), field("journal", query.journal),
                  field("component_path", query.component_path));
}

// The key and the user token are always redacted, while an admin's acting identity is shown
// through the identity overload.
void write_diagnostic(DiagnosticWriter& writer, const AuthenticationToken& token) {
    std::visit(
        Overloaded{
            [&](const AuthenticationToken::Admin& admin) { writer.tuple("Admin", Secret{admin.key}, admin.acting_as); },
            [&](const AuthenticationToken::User& user) { writer.tuple("User", Secret{user.token}); },
            [&](const AuthenticationToken::None&) { writer.name("None"); },
        },
        token.content);
}

// Only the token identifier, the issuer and the two verified flags appear as they are; every other
// standard detail passes through `personal`. The claims are gathered into a `std::map`, so they
// print sorted by name, and `emplace` keeps the first of any repeated name. The map's keys view
// the identity's strings and are used only within this call.
void write_diagnostic(DiagnosticWriter& writer, const UserIdentityAttributes& identity) {
    // Claim values may name the person as well; their names are kept.
    std::map<std::string_view, Secret> claims;
    for (const auto& [name, text] : identity.custom_claims) claims.emplace(name, Secret{text});
    writer.record(
        "UserIdentityAttributes", field("token_identifier", identity.token_identifier),
        field("issuer", identity.issuer), field("subject", personal(identity.subject)),
        field("name", personal(identity.name)), field("given_name", personal(identity.given_name)),
        field("family_name", personal(identity.family_name)), field("nickname", personal(identity.nickname)),
        field("preferred_username", personal(identity.preferred_username)),
        field("profile_url", personal(identity.profile_url)), field("picture_url", personal(identity.picture_url)),
        field("website_url", personal(identity.website_url)), field("email", personal(identity.email)),
        field("email_verified", identity.email_verified), field("gender", personal(identity.gender)),
        field("birthday", personal(identity.birthday)), field("timezone", personal(identity.timezone)),
        field("language", personal(identity.language)), field("phone_number", personal(identity.phone_number)),
        field("phone_number_verified", identity.phone_number_verified), field("address", personal(identity.address)),
        field("updated_at", personal(identity.updated_at)), field("custom_claims", claims));
}

// The identifier's value is always redacted.
void write_diagnostic(DiagnosticWriter& writer, const UserIdentifier& identifier) {
    writer.tuple("UserIdentifier", Secret{identifier.value});
}

// The UUID text is shown unquoted inside the tuple.
void write_diagnostic(DiagnosticWriter& writer, const SessionId& session_id) {
    writer.tuple("SessionId", Unquoted{session_id.uuid.text()});
}

// The arguments appear as their stored JSON text, unquoted.
void write_diagnostic(DiagnosticWriter& writer, const SerializedArgs& args) {
    writer.tuple("SerializedArgs", Unquoted{args.text()});
}

// The structured path shows its module and function as separate fields.
void write_diagnostic(DiagnosticWriter& writer, const UdfPath& path) {
    writer.record("UdfPath", field("module", path.module), field("function", path.function));
}

// The canonicalized forms show only their joined string, with no type name.
void write_diagnostic(DiagnosticWriter& writer, const CanonicalizedUdfPath& path) {
    writer.value(Unquoted{path.into_string()});
}

void write_diagnostic(DiagnosticWriter& writer, const ModulePath& path) {
    writer.value(Unquoted{path.as_str()});
}

void write_diagnostic(DiagnosticWriter& writer, const CanonicalizedModulePath& path) {
    writer.value(Unquoted{path.as_str()});
}

// These name types show their text quoted, tagged with the type name.
void write_diagnostic(DiagnosticWriter& writer, const FunctionName& name) {
    writer.tuple("FunctionName", name.as_str());
}

void write_diagnostic(DiagnosticWriter& writer, const Identifier& identifier) {
    writer.tuple("Identifier", identifier.as_str());
}

void write_diagnostic(DiagnosticWriter& writer, const PathComponent& component) {
    writer.tuple("PathComponent", component.as_str());
}

// Each server message variant becomes a record of its fields, except Ping, which carries none and
// shows only its name.
void write_diagnostic(DiagnosticWriter& writer, const ServerMessage& message) {
    std::visit(
        Overloaded{
            [&](const ServerMessage::Transition& transition) {
                writer.record(
                    "Transition", field("start_version", transition.start_version),
                    field("end_version", transition.end_version), field("modifications", transition.modifications),
                    field("client_clock_skew", transition.client_clock_skew), field("server_ts", transition.server_ts));
            },
            [&](const ServerMessage::TransitionChunk& chunk) {
                // A chunk shows its position among the parts and the transition it belongs to.
                writer.record("TransitionChunk", field("chunk", chunk.chunk), field("part_number", chunk.part_number),
                              field("total_parts", chunk.total_parts), field("transition_id", chunk.transition_id));
            },
            [&](const ServerMessage::MutationResponse& response) {
                writer.record("MutationResponse", field("request_id", response.request_id),
                              field("result", response.result), field("ts", response.ts),
                              field("log_lines", response.log_lines));
            },
            [&](const ServerMessage::ActionResponse& response) {
                writer.record("ActionResponse", field("request_id", response.request_id),
                              field("result", response.result), field("log_lines", response.log_lines));
            },
            [&](const ServerMessage::AuthError& error) {
                writer.record("AuthError", field("error_message", error.error_message),
                              field("base_version", error.base_version),
                              field("auth_update_attempted", error.auth_update_attempted));
            },
            [&](const ServerMessage::FatalError& error) {
                writer.record("FatalError", field("error_message", error.error_message));
            },
            [&](const ServerMessage::Ping&) { writer.name("Ping"); },
        },
        message.content);
}

// Each state change is named after its variant; a removal shows only the query id.
void write_diagnostic(DiagnosticWriter& writer, const StateModification& modification) {
    std::visit(Overloaded{
                   [&](const StateModification::QueryUpdated& updated) {
                       writer.record("QueryUpdated", field("query_id", updated.query_id), field("value", updated.value),
                                     field("log_lines", updated.log_lines), field("journal", updated.journal));
                   },
                   [&](const StateModification::QueryFailed& failed) {
                       writer.record("QueryFailed", field("query_id", failed.query_id),
                                     field("error_message", failed.error_message), field("log_lines", failed.log_lines),
                                     field("journal", failed.journal), field("error_data", failed.error_data));
                   },
                   [&](const StateModification::QueryRemoved& removed) {
                       writer.record("QueryRemoved", field("query_id", removed.query_id));
                   },
               },
               modification.content);
}

// A plain failure shows its text positionally; one with data shows the message and data as fields.
void write_diagnostic(DiagnosticWriter& writer, const FunctionFailure& failure) {
    std::visit(Overloaded{
                   [&](const FunctionFailure::Message& message) { writer.tuple("Message", message.text); },
                   [&](const FunctionFailure::ErrorData& error) {
                       writer.record("ErrorData", field("message", error.message), field("data", error.data));
                   },
               },
               failure.content);
}

void write_diagnostic(DiagnosticWriter& writer, const LogLinesMessage& log_lines) {
    writer.tuple("LogLinesMessage", log_lines.lines);
}

// The three parts of the version are shown as named fields.
void write_diagnostic(DiagnosticWriter& writer, const StateVersion& version) {
    writer.record("StateVersion", field("query_set", version.query_set), field("identity", version.identity),
                  field("ts", version.ts));
}

// Shows the numeric value, not the base64 counter text used on the wire.
void write_diagnostic(DiagnosticWriter& writer, const Timestamp& timestamp) {
    writer.tuple("Timestamp", timestamp.value());
}

void write_diagnostic(DiagnosticWriter& writer, const QueryId& query_id) {
    writer.tuple("QueryId", query_id.value);
}

// Each alternative is tagged with its type name; null carries no payload and shows only "Null".
void write_diagnostic(DiagnosticWriter& writer, const Value& value) {
    std::visit(Overloaded{
                   [&](std::nullptr_t) { writer.name("Null"); },
                   [&](std::int64_t number) { writer.tuple("Int64", number); },
                   [&](double number) { writer.tuple("Float64", number); },
                   [&](bool flag) { writer.tuple("Boolean", flag); },
                   [&](const std::string& text) { writer.tuple("String", text); },
                   [&](const Value::Bytes& bytes) { writer.tuple("Bytes", bytes); },
                   [&](const Value::Array& elements) { writer.tuple("Array", elements); },
                   [&](const Value::Object& entries) { writer.tuple("Object", entries); },
               },
               value.variant());
}

// Only the message: neither the type's name nor the data.
void write_diagnostic(DiagnosticWriter& writer, const ConvexError& error) {
    writer.value(error.message);
}

// The message is shown unquoted and untagged.
void write_diagnostic(DiagnosticWriter& writer, const ErrorMessage& error) {
    writer.value(Unquoted{error.message});
}

// A value is tagged "Value", an error message appears bare, and an application error is tagged
// with its message alone, so its data never appears in this output.
void write_diagnostic(DiagnosticWriter& writer, const FunctionResult& result) {
    std::visit(Overloaded{
                   [&](const Value& value) { writer.tuple("Value", value); },
                   [&](const ErrorMessage& error) { writer.value(error); },
                   [&](const ConvexError& error) { writer.tuple("ConvexError", error); },
               },
               result);
}

}  // namespace tidewell::sync
