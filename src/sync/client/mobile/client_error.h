#pragma once

#include <string>
#include <variant>

namespace tidewell::sync {

// The one failure that crosses from the sync core to the application-facing
// client. Variants in their wire order: InternalError, ConvexError,
// ServerError; then AuthError, the server refusing the connection's identity,
// which callers react to (ask for a new sign-in) rather than show.
struct ClientError {
    struct InternalError {
        std::string msg;
        friend bool operator==(const InternalError&, const InternalError&) = default;
    };
    // Only the application error's data, as compact JSON text; its message is
    // not carried.
    struct ConvexError {
        std::string data;
        friend bool operator==(const ConvexError&, const ConvexError&) = default;
    };
    struct ServerError {
        std::string msg;
        friend bool operator==(const ServerError&, const ServerError&) = default;
    };
    struct AuthError {
        std::string msg;
        friend bool operator==(const AuthError&, const AuthError&) = default;
    };

    std::variant<InternalError, ConvexError, ServerError, AuthError> error;

    static ClientError internal(std::string msg) { return {InternalError{std::move(msg)}}; }
    static ClientError convex(std::string data) { return {ConvexError{std::move(data)}}; }
    static ClientError server(std::string msg) { return {ServerError{std::move(msg)}}; }
    static ClientError auth(std::string msg) { return {AuthError{std::move(msg)}}; }

    bool isAuthError() const { return std::holds_alternative<AuthError>(error); }

    // "InternalError: …", "ConvexError: …", "ServerError: …" or "AuthError: …".
    std::string to_string() const;
    // The case and its field, the field quoted: InternalError(msg: "…").
    std::string debug_text() const;

    friend bool operator==(const ClientError&, const ClientError&) = default;
};

}  // namespace tidewell::sync
