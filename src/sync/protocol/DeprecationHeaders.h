#pragma once

#include <string_view>

namespace tidewell::sync {

// Response headers of the WebSocket handshake by which a deployment tells a
// client that it is deprecated.
inline constexpr std::string_view DEPRECATION_STATE_HEADER_NAME = "x-convex-deprecation-state";
inline constexpr std::string_view DEPRECATION_MSG_HEADER_NAME = "x-convex-deprecation-message";

}  // namespace tidewell::sync
