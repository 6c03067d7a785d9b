/*
 * Converts client messages to and from JSON. `to_json` visits the variant and calls the `write`
 * overload for the held kind. `try_from` reads the "type" tag and dispatches to one `read_*`
 * function per kind. Each reader declares a fixed array of key rules and passes it to `read_keys`,
 * which checks the object against them and returns one slot per rule in rule order, null for an
 * absent optional key. Readers take the object by mutable reference so strings and subvalues can
 * be moved out of it rather than copied.
 */
#include "sync/protocol/ClientMessage.h"

#include "sync/protocol/CounterText.h"
#include "sync/protocol/JsonReader.h"
#include "sync/protocol/ObjectReader.h"

namespace tidewell::sync {

namespace {

// Serves both as the wire "type" value and as the name in error texts, for example "Mutation lacks
// args".
template <FunctionKind kind>
constexpr std::string_view request_name = kind == FunctionKind::mutation ? "Mutation" : "Action";

// "lastCloseReason" is always written. The two optional fields get keys only when set, and the
// timestamp goes out in the 12-character counter text rather than as a number.
ProtocolResult<Json> write(const ClientMessage::Connect& connect) {
    Json object = Json::object();
    object["type"] = "Connect";
    object["sessionId"] = connect.session_id.uuid.text();
    object["connectionCount"] = connect.connection_count;
    object["lastCloseReason"] = connect.last_close_reason;
    if (connect.max_observed_timestamp) {
        object["maxObservedTimestamp"] = u64_to_string(connect.max_observed_timestamp->value());
    }
    if (connect.client_ts) object["clientTs"] = *connect.client_ts;
    return object;
}

// The first modification that fails to write aborts the whole message with that modification's
// error.
ProtocolResult<Json> write(const ClientMessage::ModifyQuerySet& modify) {
    Json modifications = Json::array();
    for (const auto& modification : modify.modifications) {
        auto written = modification.to_json();
        if (!written) return written;
        modifications.push_back(std::move(*written));
    }
    Json object = Json::object();
    object["modifications"] = std::move(modifications);
    object["type"] = "ModifyQuerySet";
    object["baseVersion"] = modify.base_version;
    object["newVersion"] = modify.new_version;
    return object;
}

template <FunctionKind kind>
ProtocolResult<Json> write(const FunctionRequest<kind>& request) {
    auto args = request.args.to_json();
    // Argument serialization is where this fails, on argument text that is not valid JSON or is
    // nested too deep.
    if (!args) return args;
    Json object = object_with_room(5);
    object["args"] = std::move(*args);
    object["type"] = request_name<kind>;
    object["requestId"] = request.request_id;
    object["udfPath"] = request.udf_path.into_string();
    if (request.component_path) object["componentPath"] = *request.component_path;
    return object;
}

// The token variant picks "tokenType". Only Admin and User write a "value" key, and "acting_as" is
// written only for an admin key that carries an identity, failing if that identity cannot be
// written.
ProtocolResult<Json> write(const ClientMessage::Authenticate& authenticate) {
    Json object = Json::object();
    object["type"] = "Authenticate";
    object["baseVersion"] = authenticate.base_version;
    if (const auto* admin = std::get_if<AuthenticationToken::Admin>(&authenticate.token.content)) {
        object["tokenType"] = "Admin";
        object["value"] = admin->key;
        if (admin->acting_as) {
            auto identity = admin->acting_as->to_json();
            if (!identity) return identity;
            object["acting_as"] = std::move(*identity);
        }
    } else if (const auto* user = std::get_if<AuthenticationToken::User>(&authenticate.token.content)) {
        object["tokenType"] = "User";
        object["value"] = user->token;
    } else {
        object["tokenType"] = "None";
    }
    return object;
}

ProtocolResult<Json> write(const ClientMessage::Event& event) {
    // Copying the payload recurses through it.
    if (nested_too_deep(event.event.event)) return nested_too_deep_error();
    Json object = Json::object();
    object["type"] = "Event";
    object["eventType"] = event.event.event_type;
    object["event"] = event.event.event;
    return object;
}

// "args" and "modifications" belong to the outer object of every message: a
// variant that does not use them drops them, but they must have their shape.
constexpr KeyRule args_rule{"args", JsonShape::any, Presence::optional};
constexpr KeyRule modifications_rule{"modifications", JsonShape::array, Presence::optional};

// An absent "lastCloseReason" becomes "unknown". The session id must parse as a UUID.
// "maxObservedTimestamp" is decoded as counter text and then checked as a timestamp, and either
// failure is returned as is.
ProtocolResult<ClientMessage> read_connect(Json::object_t& object) {
    static constexpr std::array rules{
        args_rule,
        modifications_rule,
        KeyRule{"sessionId", JsonShape::string, Presence::required},
        KeyRule{"connectionCount", JsonShape::u32, Presence::required},
        KeyRule{"lastCloseReason", JsonShape::string, Presence::optional},
        KeyRule{"maxObservedTimestamp", JsonShape::string, Presence::optional},
        KeyRule{"clientTs", JsonShape::i64, Presence::optional},
    };
    // The slots come back in the order of `rules`, which the structured binding below relies on:
    // reordering one without the other mislabels fields.
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [args, modifications, session_id, connection_count, last_close_reason, max_observed_timestamp,
                client_ts] = *slots;
    // Required slots are non-null once `read_keys` succeeded, so they are dereferenced without a
    // check.
    const auto uuid = platform::Uuid::parse(session_id->get_ref<const std::string&>());
    if (!uuid) return protocol_error("invalid session id: expected a hyphenated UUID");
    ClientMessage::Connect connect{
        .session_id = SessionId{*uuid},
        .connection_count = u32_of(*connection_count),
        .last_close_reason = take_optional_string(last_close_reason).value_or("unknown"),
        .max_observed_timestamp = std::nullopt,
        .client_ts = std::nullopt,
    };
    if (max_observed_timestamp) {
        // The text must decode to exactly 8 bytes (see string_to_u64). Otherwise the decoder's
        // error or the wrong-length message is returned.
        const auto counter = string_to_u64(max_observed_timestamp->get_ref<const std::string&>());
        if (!counter) return pass_error(counter);
        const auto timestamp = Timestamp::try_from(*counter);
        if (!timestamp) return pass_error(timestamp);
        connect.max_observed_timestamp = *timestamp;
    }
    if (client_ts) connect.client_ts = i64_of(*client_ts);
    return ClientMessage{std::move(connect)};
}

// Both version numbers must fit a u32 per their rules.
ProtocolResult<ClientMessage> read_modify_query_set(Json::object_t& object) {
    static constexpr std::array rules{
        args_rule,
        modifications_rule,
        KeyRule{"baseVersion", JsonShape::u32, Presence::required},
        KeyRule{"newVersion", JsonShape::u32, Presence::required},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [args, modifications, base_version, new_version] = *slots;
    // "modifications" is optional in the shared rules but required here. Checking after
    // `read_keys` means a wrongly shaped value reports its shape error first.
    if (!modifications) return protocol_error("ModifyQuerySet lacks modifications");
    ClientMessage::ModifyQuerySet modify{
        .base_version = u32_of(*base_version),
        .new_version = u32_of(*new_version),
        .modifications = {},
    };
    modify.modifications.reserve(modifications->size());
    // Each element is moved out of the object into its reader. The first element that fails stops
    // the loop and returns its error.
    for (auto& element : *modifications) {
        auto modification = QuerySetModification::try_from(std::move(element));
        if (!modification) return pass_error(modification);
        modify.modifications.push_back(std::move(*modification));
    }
    return ClientMessage{std::move(modify)};
}

// The path is validated before the presence of "args" is checked, so a message with a bad path and
// no args reports the path.
template <FunctionKind kind>
ProtocolResult<ClientMessage> read_request(Json::object_t& object) {
    static constexpr std::array rules{
        args_rule,
        modifications_rule,
        KeyRule{"requestId", JsonShape::u32, Presence::required},
        KeyRule{"udfPath", JsonShape::string, Presence::required},
        KeyRule{"componentPath", JsonShape::string, Presence::optional},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [args, modifications, request_id, udf_path, component_path] = *slots;
    auto path = UdfPath::from_str(udf_path->get_ref<const std::string&>());
    if (!path) return pass_error(path);
    if (!args) return protocol_error(std::string(request_name<kind>) + " lacks args");
    auto serialized = SerializedArgs::from_json(*args);
    if (!serialized) return pass_error(serialized);
    return ClientMessage{FunctionRequest<kind>{
        .request_id = u32_of(*request_id),
        .udf_path = std::move(*path),
        .args = std::move(*serialized),
        .component_path = take_optional_string(component_path),
    }};
}

// `token_type` is the index into the tag list given by `read_authenticate`: 0 is Admin, 1 is User,
// and the default covers 2, None, for which no further key is read.
ProtocolResult<AuthenticationToken> read_token(Json::object_t& object, std::size_t token_type) {
    switch (token_type) {
        case 0: {
            // "impersonating" is the acting identity's older name.
            static constexpr std::array rules{
                KeyRule{"value", JsonShape::string, Presence::required},
                KeyRule{"acting_as", JsonShape::any, Presence::optional},
                KeyRule{"impersonating", JsonShape::any, Presence::optional},
            };
            // Both keys are checked before `read_keys`, so an object holding the old and new names
            // together fails with a duplicate-field error naming "acting_as".
            const auto has_key = [&object](std::string_view key) {
                return std::ranges::any_of(object, [key](const auto& entry) { return entry.first == key; });
            };
            if (has_key("acting_as") && has_key("impersonating")) {
                return std::unexpected(duplicate_field_error("acting_as"));
            }
            auto slots = read_keys(object, rules);
            if (!slots) return pass_error(slots);
            const auto [value, acting_as, impersonating] = *slots;
            AuthenticationToken::Admin admin{.key = take_string(*value), .acting_as = std::nullopt};
            // Prefers "acting_as" and falls back to "impersonating"; the check above ensures at
            // most one is present.
            if (auto* identity_json = acting_as ? acting_as : impersonating) {
                auto identity = UserIdentityAttributes::try_from(std::move(*identity_json));
                if (!identity) return pass_error(identity);
                admin.acting_as = std::move(*identity);
            }
            return AuthenticationToken{std::move(admin)};
        }
        case 1: {
            static constexpr std::array rules{KeyRule{"value", JsonShape::string, Presence::required}};
            auto slots = read_keys(object, rules);
            if (!slots) return pass_error(slots);
            return AuthenticationToken{AuthenticationToken::User{take_string(*(*slots)[0])}};
        }
        default:
            return AuthenticationToken{AuthenticationToken::None{}};
    }
}

// The outer rules run first, so a wrongly shaped "baseVersion" or "tokenType" is reported before
// an unknown token type.
ProtocolResult<ClientMessage> read_authenticate(Json::object_t& object) {
    static constexpr std::array rules{
        args_rule,
        modifications_rule,
        KeyRule{"baseVersion", JsonShape::u32, Presence::required},
        KeyRule{"tokenType", JsonShape::string, Presence::required},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto token_type = read_tag(object, "tokenType", {"Admin", "User", "None"});
    if (!token_type) return pass_error(token_type);
    auto token = read_token(object, *token_type);
    if (!token) return pass_error(token);
    // Slot 2 is "baseVersion", by the order of `rules` above.
    return ClientMessage{ClientMessage::Authenticate{u32_of(*(*slots)[2]), std::move(*token)}};
}

ProtocolResult<ClientMessage> read_event(Json::object_t& object) {
    static constexpr std::array rules{
        args_rule,
        modifications_rule,
        KeyRule{"eventType", JsonShape::string, Presence::required},
        KeyRule{"event", JsonShape::any, Presence::required},
    };
    auto slots = read_keys(object, rules);
    if (!slots) return pass_error(slots);
    const auto [args, modifications, event_type, event] = *slots;
    // The depth check runs before the payload is moved into the message, so a too-deep event is
    // rejected without being kept.
    if (nested_too_deep(*event)) return nested_too_deep_error();
    return ClientMessage{ClientMessage::Event{ClientEvent{take_string(*event_type), std::move(*event)}}};
}

}  // namespace

ProtocolResult<Json> ClientMessage::to_json() const {
    return std::visit([](const auto& message) { return write(message); }, content);
}

// A non-object value fails with an invalid-type error naming "struct ClientMessageJson" before any
// tag is read.
ProtocolResult<ClientMessage> ClientMessage::try_from(Json value) {
    if (!value.is_object()) return std::unexpected(invalid_type_error(value, "struct ClientMessageJson"));
    auto& object = value.get_ref<Json::object_t&>();
    const auto tag =
        read_tag(object, "type", {"Connect", "ModifyQuerySet", "Mutation", "Action", "Authenticate", "Event"});
    if (!tag) return pass_error(tag);
    // The case numbers follow the order of the tag list above; the default is index 5, "Event".
    switch (*tag) {
        case 0:
            return read_connect(object);
        case 1:
            return read_modify_query_set(object);
        case 2:
            return read_request<FunctionKind::mutation>(object);
        case 3:
            return read_request<FunctionKind::action>(object);
        case 4:
            return read_authenticate(object);
        default:
            return read_event(object);
    }
}

}  // namespace tidewell::sync
