#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The messages a server of the sync protocol reads and writes, shared by every
// server in this tree that speaks it.
namespace tidewell::deployment {

// A client message that names what it asks for in a form the protocol does
// not allow; its connection is closed, as for malformed JSON.
class UnusableMessage final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A client message in the protocol's form that would take its connection past
// one of the server's limits; its connection is closed.
class OverLimit final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure of the server's own while it handled a client message, such as a
// stored record it could not read: no fault of the client's message.
class ServerFault final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the client is told of a mutation that failed through such a fault.
inline constexpr std::string_view mutation_fault_message = "The deployment failed to run it; its log says why.";

// The member `key` of `message` as a whole number of 32 bits; throws
// `UnusableMessage` for a negative, fractional or larger number, rather than
// wrapping it into a number the client never sent, and a JSON error when the
// member is missing.
std::uint32_t whole_number_member(const nlohmann::json& message, std::string_view key);

// A function path as the records name it: "module:function", without the
// extension that canonical paths give the module.
std::string function_path(std::string udf_path);

// The longest function path a server here looks up: longer ones name none of
// its functions, and an answer quotes no more of them.
inline constexpr std::size_t maximum_function_path_bytes = 256;

// The error for a function the server does not have.
std::string unknown_function(std::string_view udf_path);

// The text form of a server timestamp.
std::string timestamp_text(std::uint64_t nanoseconds);

nlohmann::json query_updated(std::uint32_t query_id, nlohmann::json value);
nlohmann::json query_failed(std::uint32_t query_id, std::string message,
                            std::optional<nlohmann::json> error_data = std::nullopt);
// A mutation's answer carries the timestamp its writes are visible at; an
// action's carries none.
nlohmann::json function_succeeded(std::uint32_t request_id, nlohmann::json result,
                                  std::optional<std::uint64_t> mutation_ts);
nlohmann::json mutation_failed(std::uint32_t request_id, std::string message);
nlohmann::json auth_error(std::uint32_t base_version, std::string message);

}  // namespace tidewell::deployment
