#pragma once

#include "sync/protocol/Value.h"

#include <expected>
#include <string>
#include <variant>

namespace tidewell::sync {

// The failed result of a mutation or an action.
struct FunctionFailure {
    struct Message {
        std::string text;

        friend bool operator==(const Message&, const Message&) = default;
    };
    // An application error with its data.
    struct ErrorData {
        std::string message;
        Value data;

        friend bool operator==(const ErrorData&, const ErrorData&) = default;
    };

    std::variant<Message, ErrorData> content;

    friend bool operator==(const FunctionFailure&, const FunctionFailure&) = default;
};

// What a mutation or action response carries: the value, or the failure.
using ResponseResult = std::expected<Value, FunctionFailure>;

}  // namespace tidewell::sync
