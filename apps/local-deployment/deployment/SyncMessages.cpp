/*
 * Reads the numbers and paths that client messages carry, and writes the JSON of the server's
 * answers to them. Readers throw `UnusableMessage` for a value out of the protocol's form. Writers
 * build objects of fixed shape, each with an empty "logLines" list where the answer has one.
 */
#include "deployment/SyncMessages.h"

#include "platform/foundation/UnicodeText.h"
#include "sync/protocol/CounterText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tidewell::deployment {

using nlohmann::json;

std::uint32_t whole_number_member(const json& message, std::string_view key) {
    const json& member = message.at(key);
    // `is_number_unsigned` is false for negative and fractional numbers. The 64-bit comparison
    // catches anything over 4294967295 before the 32-bit `get` could narrow it.
    if (!member.is_number_unsigned() || member.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        throw UnusableMessage("\"" + std::string(key) + "\" is not a whole number of 32 bits");
    return member.get<std::uint32_t>();
}

std::string function_path(std::string udf_path) {
    const auto colon = udf_path.find(':');
    const auto module_end = colon == std::string::npos ? udf_path.size() : colon;
    // Only the module part, before the first colon, loses a ".js" ending: "a/b.js:list" becomes
    // "a/b:list", "a/b.js" becomes "a/b", and "a.ts:f" stays as it is.
    if (module_end >= 3 && udf_path.compare(module_end - 3, 3, ".js") == 0) udf_path.erase(module_end - 3, 3);
    return udf_path;
}

std::string unknown_function(std::string_view udf_path) {
    const bool cut = udf_path.size() > maximum_function_path_bytes;
    // Cut between characters: half a character is no text, and no answer can carry it.
    const std::size_t quoted = platform::characterBoundaryAtOrBefore(udf_path, maximum_function_path_bytes);
    // A path over the limit has "..." inside the quote, to show that it was cut.
    return "Could not find public function for '" + std::string(udf_path.substr(0, quoted)) + (cut ? "...'." : "'.");
}

std::string timestamp_text(std::uint64_t nanoseconds) {
    return sync::u64_to_string(nanoseconds);
}

json query_updated(std::uint32_t query_id, json value) {
    return json{
        {"type", "QueryUpdated"}, {"queryId", query_id}, {"value", std::move(value)}, {"logLines", json::array()}};
}

json query_failed(std::uint32_t query_id, std::string message, std::optional<json> error_data) {
    json failure{{"type", "QueryFailed"},
                 {"queryId", query_id},
                 {"errorMessage", std::move(message)},
                 {"logLines", json::array()}};
    // "errorData" is added only when it is given, so a failure without it has no such member.
    if (error_data) failure["errorData"] = std::move(*error_data);
    return failure;
}

json function_succeeded(std::uint32_t request_id, json result, std::optional<std::uint64_t> mutation_ts) {
    json response{{"type", mutation_ts ? "MutationResponse" : "ActionResponse"},
                  {"requestId", request_id},
                  {"success", true},
                  {"result", std::move(result)}};
    if (mutation_ts) response["ts"] = timestamp_text(*mutation_ts);
    response["logLines"] = json::array();
    return response;
}

json mutation_failed(std::uint32_t request_id, std::string message) {
    return json{{"type", "MutationResponse"},
                {"requestId", request_id},
                {"success", false},
                {"result", std::move(message)},
                {"logLines", json::array()}};
}

json auth_error(std::uint32_t base_version, std::string message) {
    return json{{"type", "AuthError"},
                {"error", std::move(message)},
                {"baseVersion", base_version},
                {"authUpdateAttempted", true}};
}

}  // namespace tidewell::deployment
