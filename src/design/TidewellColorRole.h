/*
 * Declares the 25 colour roles, an array of them in declaration order, and the conversion between
 * each role and its case name. It also specialises std::hash so that a role hashes as its name.
 * `tidewellColorRole` parses by walking the array, so adding a role means adding its enumerator,
 * its array entry, and its case in `rawValue`.
 */
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tidewell {

// The semantic colour roles every view colours itself with, in declaration order.
enum class TidewellColorRole {
    background,
    foreground,
    card,
    cardForeground,
    popover,
    popoverForeground,
    primary,
    primaryForeground,
    secondary,
    secondaryForeground,
    muted,
    mutedForeground,
    accent,
    accentForeground,
    destructive,
    warning,
    warningForeground,
    success,
    successForeground,
    chart3,
    chart4,
    chart5,
    border,
    input,
    ring,
};

// The size is fixed in the type, so a new role also needs the 25 raised; a role left out of the
// array can still be named but never parsed back from its name.
inline constexpr std::array<TidewellColorRole, 25> allTidewellColorRoles{
    TidewellColorRole::background,
    TidewellColorRole::foreground,
    TidewellColorRole::card,
    TidewellColorRole::cardForeground,
    TidewellColorRole::popover,
    TidewellColorRole::popoverForeground,
    TidewellColorRole::primary,
    TidewellColorRole::primaryForeground,
    TidewellColorRole::secondary,
    TidewellColorRole::secondaryForeground,
    TidewellColorRole::muted,
    TidewellColorRole::mutedForeground,
    TidewellColorRole::accent,
    TidewellColorRole::accentForeground,
    TidewellColorRole::destructive,
    TidewellColorRole::warning,
    TidewellColorRole::warningForeground,
    TidewellColorRole::success,
    TidewellColorRole::successForeground,
    TidewellColorRole::chart3,
    TidewellColorRole::chart4,
    TidewellColorRole::chart5,
    TidewellColorRole::border,
    TidewellColorRole::input,
    TidewellColorRole::ring,
};

// The case name, such as "cardForeground".
std::string_view rawValue(TidewellColorRole role);
// Exactly the 25 case names, case-sensitively; anything else names no role.
std::optional<TidewellColorRole> tidewellColorRole(std::string_view rawValue);

}  // namespace tidewell

// A role hashes as its case name.
template <>
struct std::hash<tidewell::TidewellColorRole> {
    // Hashes the name from `rawValue` on every call: equal roles give equal names and so equal
    // hashes, and the hash agrees with hashing the name string itself.
    std::size_t operator()(tidewell::TidewellColorRole role) const noexcept {
        return std::hash<std::string_view>{}(tidewell::rawValue(role));
    }
};
