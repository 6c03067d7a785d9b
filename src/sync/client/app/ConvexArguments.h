#pragma once

#include "sync/client/app/ConvexEncodable.h"
#include "sync/client/mobile/mobile_convex_client_protocol.h"

#include <map>
#include <optional>
#include <string>

namespace tidewell::sync {

// A function's arguments by name; an absent value is sent as null.
using ConvexArguments = std::map<std::string, std::optional<AnyConvexEncodable>>;

// Each value as its JSON text, for the core. No map gives no arguments.
// Throws the first encoding error met.
MobileConvexClientProtocol::Arguments encodeArguments(const std::optional<ConvexArguments>& arguments);

}  // namespace tidewell::sync
