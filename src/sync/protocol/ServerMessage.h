/*
 * Declares the parsed form of each server message kind as a variant of plain structs with
 * field-by-field equality. ServerMessage::try_from fills them in, and fields that are optional on
 * the wire stay empty when their keys are absent.
 */
#pragma once

#include "sync/protocol/FunctionFailure.h"
#include "sync/protocol/LogLinesMessage.h"
#include "sync/protocol/StateModification.h"
#include "sync/protocol/StateVersion.h"
#include "sync/protocol/Timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tidewell::sync {

// One message from the server, read from one text frame.
struct ServerMessage {
    struct Transition {
        StateVersion start_version;
        StateVersion end_version;
        std::vector<StateModification> modifications;
        // Stored exactly as the server sent it, with no range check made when reading.
        std::optional<std::int64_t> client_clock_skew;
        std::optional<Timestamp> server_ts;

        friend bool operator==(const Transition&, const Transition&) = default;
    };
    struct TransitionChunk {
        std::string chunk;
        // Copied from the wire as is; nothing here relates part_number to total_parts.
        std::uint32_t part_number = 0;
        std::uint32_t total_parts = 0;
        std::string transition_id;

        friend bool operator==(const TransitionChunk&, const TransitionChunk&) = default;
    };
    struct MutationResponse {
        std::uint32_t request_id = 0;
        ResponseResult result;
        // Empty when the response carried no "ts" key.
        std::optional<Timestamp> ts;
        LogLinesMessage log_lines;

        friend bool operator==(const MutationResponse&, const MutationResponse&) = default;
    };
    struct ActionResponse {
        std::uint32_t request_id = 0;
        ResponseResult result;
        LogLinesMessage log_lines;

        friend bool operator==(const ActionResponse&, const ActionResponse&) = default;
    };
    struct AuthError {
        std::string error_message;
        // The identity version the error refers to.
        std::optional<std::uint32_t> base_version;
        // Empty when the key is absent, so a false flag differs from no flag.
        std::optional<bool> auth_update_attempted;

        friend bool operator==(const AuthError&, const AuthError&) = default;
    };
    struct FatalError {
        std::string error_message;

        friend bool operator==(const FatalError&, const FatalError&) = default;
    };
    struct Ping {
        friend bool operator==(const Ping&, const Ping&) = default;
    };

    // The alternative order here is not the tag order that try_from uses, so variant indexes must
    // not be matched to tag numbers.
    std::variant<Transition, TransitionChunk, MutationResponse, ActionResponse, AuthError, FatalError, Ping> content;

    // A complete message or an error, never a part of one.
    static ProtocolResult<ServerMessage> try_from(Json value);

    friend bool operator==(const ServerMessage&, const ServerMessage&) = default;
};

}  // namespace tidewell::sync
