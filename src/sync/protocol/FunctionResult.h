#pragma once

#include "sync/protocol/ConvexError.h"
#include "sync/protocol/Value.h"

#include <string>
#include <variant>

namespace tidewell::sync {

// A function that failed without application data.
struct ErrorMessage {
    std::string message;
    // Not the function's own failure: the server kept refusing the
    // connection's identity (its AuthError), so nothing asked with it can run.
    bool authentication_refused = false;

    friend bool operator==(const ErrorMessage&, const ErrorMessage&) = default;
};

// The outcome of one query, mutation or action: its value, or how it failed.
using FunctionResult = std::variant<Value, ErrorMessage, ConvexError>;

}  // namespace tidewell::sync
