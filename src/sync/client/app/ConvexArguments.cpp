/*
 * Turns optional named arguments into the core's argument map by encoding each value; no arguments
 * gives an empty map.
 */
#include "sync/client/app/ConvexArguments.h"

namespace tidewell::sync {

MobileConvexClientProtocol::Arguments encodeArguments(const std::optional<ConvexArguments>& arguments) {
    MobileConvexClientProtocol::Arguments encoded;
    if (!arguments) return encoded;
    for (const auto& [name, value] : *arguments) encoded.emplace(name, convexEncode(value));
    return encoded;
}

}  // namespace tidewell::sync
