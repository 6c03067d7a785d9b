/*
 * Typed reads over the virtual value lookup. Each fetches the stored variant once and answers
 * nothing for a missing key or for a value of another alternative.
 */
#include "platform/foundation/UserDefaults.h"

namespace tidewell::platform {

std::optional<Data> UserDefaults::data(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !std::holds_alternative<Data>(*stored)) return std::nullopt;
    // Moves the bytes out of the local copy that value returned, which nothing uses afterwards.
    return std::get<Data>(std::move(*stored));
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    if (const auto* floating = std::get_if<double>(&*stored)) return *floating;
    // An integer such as 3 reads as 3.0.
    if (const auto* integer = std::get_if<std::int64_t>(&*stored)) return static_cast<double>(*integer);
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    const auto stored = value(key);
    if (!stored || !std::holds_alternative<bool>(*stored)) return std::nullopt;
    return std::get<bool>(*stored);
}

}  // namespace tidewell::platform
