#pragma once

#include "sync/client/mobile/client_error.h"
#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/Value.h"

#include <expected>
#include <map>
#include <string>

namespace tidewell::sync {

// Each argument's JSON text as a value. Throws std::runtime_error "Invalid
// JSON data from FFI: …" for text that is not JSON, "Invalid Convex data from
// FFI: …" for JSON that is no value.
Value::Object parse_json_args(const std::map<std::string, std::string>& args);

// A value as compact JSON text; a failure as ServerError, or as ConvexError
// with its data's text (the message is dropped).
std::expected<std::string, ClientError> handle_direct_function_result(const FunctionResult& result);

}  // namespace tidewell::sync
