/*
 * Turns a function's argument object into a JSON object with one member per argument, then into
 * the serialized arguments for a request, throwing InternalFault with the caller's text if
 * serializing fails.
 */
#include "sync/client/base_client/function_arguments.h"

#include "sync/client/internal_fault.h"

namespace tidewell::sync {

Json arguments_json(const Value::Object& arguments) {
    Json object = Json::object();
    for (const auto& [name, value] : arguments) object[name] = value.to_json();
    return object;
}

SerializedArgs serialize_arguments(const Json& arguments, const std::string& fault_text) {
    auto serialized = SerializedArgs::from_args({arguments});
    if (!serialized) throw InternalFault(fault_text);
    return std::move(*serialized);
}

}  // namespace tidewell::sync
