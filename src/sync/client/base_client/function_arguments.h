#pragma once

#include "sync/protocol/Json.h"
#include "sync/protocol/SerializedArgs.h"
#include "sync/protocol/Value.h"

#include <string>

namespace tidewell::sync {

// A call's argument map in its JSON form: keys in ascending order, values in
// the protocol's encoding.
Json arguments_json(const Value::Object& arguments);

// The argument list of one call, `[arguments]`, as sent. Arguments made of
// values always serialise; a failure is an internal fault with `fault_text`.
SerializedArgs serialize_arguments(const Json& arguments, const std::string& fault_text);

}  // namespace tidewell::sync
