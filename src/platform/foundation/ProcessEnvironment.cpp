/*
 * Implements the two environment lookups: one reads the live process environment, the other a
 * fixed map.
 */
#include "platform/foundation/ProcessEnvironment.h"

#include <cstdlib>

namespace tidewell::platform {

std::optional<std::string> SystemProcessEnvironment::value(std::string_view name) const {
    // getenv needs a NUL-terminated name, hence the std::string copy.
    const char* found = std::getenv(std::string(name).c_str());
    if (found == nullptr) return std::nullopt;
    return std::string(found);
}

std::optional<std::string> InMemoryProcessEnvironment::value(std::string_view name) const {
    const auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
}

}  // namespace tidewell::platform
