#pragma once

#include "deployment/DeploymentSession.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace tidewell::deployment {

// How a connection ends for a message that breaks a rule; none while it goes on.
using Refusal = std::optional<DeploymentSession::Close>;

// A message not in the protocol's form.
DeploymentSession::Close protocol_error(std::string reason);
// A message the protocol allows that takes its connection past a limit of the server's.
DeploymentSession::Close policy_violation(std::string reason);
// A connection whose message the server failed to handle, by a fault of its own.
DeploymentSession::Close internal_error(std::string reason);
// A connection the server has no place for now.
DeploymentSession::Close try_again_later(std::string reason);

// `handle`'s refusal of the client message `message`. A message that is no
// JSON object, lacks a member its type needs or has one of another kind (a
// JSON error), or is otherwise out of the protocol's form (`UnusableMessage`)
// is a protocol error; one that `handle` finds over a limit (`OverLimit`) is
// a policy violation; a `ServerFault` is an internal error.
Refusal refusal_of(const nlohmann::json& message, const std::function<Refusal()>& handle);

}  // namespace tidewell::deployment
