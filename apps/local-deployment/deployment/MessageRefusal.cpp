/*
 * Builds the WebSocket close that ends a connection for a refused client message. Each named
 * refusal pairs a standard close code with a reason cut to fit a close frame. `refusal_of` runs a
 * message handler and turns the exceptions it throws into those closes, by their kind.
 */
#include "deployment/MessageRefusal.h"

#include "deployment/SyncMessages.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <utility>

namespace tidewell::deployment {

namespace {

namespace websocket = boost::beast::websocket;

// A close frame carries at most 123 bytes of reason; ours are plain ASCII.
constexpr std::size_t maximum_reason_bytes = 123;

// The cut counts bytes, so a 200-byte reason keeps its first 123; only for ASCII reasons does the
// cut fall between whole characters.
DeploymentSession::Close closing(websocket::close_code code, std::string reason) {
    reason.resize(std::min(reason.size(), maximum_reason_bytes));
    return {static_cast<std::uint16_t>(code), std::move(reason)};
}

}  // namespace

DeploymentSession::Close protocol_error(std::string reason) {
    return closing(websocket::close_code::protocol_error, std::move(reason));
}

DeploymentSession::Close policy_violation(std::string reason) {
    return closing(websocket::close_code::policy_error, std::move(reason));
}

DeploymentSession::Close internal_error(std::string reason) {
    return closing(websocket::close_code::internal_error, std::move(reason));
}

DeploymentSession::Close try_again_later(std::string reason) {
    return closing(websocket::close_code::try_again_later, std::move(reason));
}

// A non-object is refused before `handle` runs; an exception of any kind not caught below passes
// through to the caller.
Refusal refusal_of(const nlohmann::json& message, const std::function<Refusal()>& handle) {
    if (!message.is_object()) return protocol_error("not a JSON object");
    try {
        return handle();
    } catch (const nlohmann::json::exception&) {
        return protocol_error("a member is missing or of another kind");
    } catch (const UnusableMessage& unusable) {
        return protocol_error(unusable.what());
    } catch (const OverLimit& over) {
        return policy_violation(over.what());
    } catch (const ServerFault& fault) {
        return internal_error(fault.what());
    }
}

}  // namespace tidewell::deployment
