/*
 * Converts colour roles to their case names and back. `rawValue` maps each role through a switch.
 * `tidewellColorRole` searches `allTidewellColorRoles` in order and compares each role's name with
 * the text. Parsing therefore finds a role only if it is both in that array and named in the
 * switch.
 */
#include "design/TidewellColorRole.h"

namespace tidewell {

// A value outside the listed cases falls out of the switch and yields an empty view.
std::string_view rawValue(TidewellColorRole role) {
    switch (role) {
        case TidewellColorRole::background:
            return "background";
        case TidewellColorRole::foreground:
            return "foreground";
        case TidewellColorRole::card:
            return "card";
        case TidewellColorRole::cardForeground:
            return "cardForeground";
        case TidewellColorRole::popover:
            return "popover";
        case TidewellColorRole::popoverForeground:
            return "popoverForeground";
        case TidewellColorRole::primary:
            return "primary";
        case TidewellColorRole::primaryForeground:
            return "primaryForeground";
        case TidewellColorRole::secondary:
            return "secondary";
        case TidewellColorRole::secondaryForeground:
            return "secondaryForeground";
        case TidewellColorRole::muted:
            return "muted";
        case TidewellColorRole::mutedForeground:
            return "mutedForeground";
        case TidewellColorRole::accent:
            return "accent";
        case TidewellColorRole::accentForeground:
            return "accentForeground";
        case TidewellColorRole::destructive:
            return "destructive";
        case TidewellColorRole::warning:
            return "warning";
        case TidewellColorRole::warningForeground:
            return "warningForeground";
        case TidewellColorRole::success:
            return "success";
        case TidewellColorRole::successForeground:
            return "successForeground";
        case TidewellColorRole::chart3:
            return "chart3";
        case TidewellColorRole::chart4:
            return "chart4";
        case TidewellColorRole::chart5:
            return "chart5";
        case TidewellColorRole::border:
            return "border";
        case TidewellColorRole::input:
            return "input";
        case TidewellColorRole::ring:
            return "ring";
    }
    return {};
}

// Linear and case-sensitive over the 25 roles: "cardForeground" gives `cardForeground`, while
// "CardForeground" or "card " give no role.
std::optional<TidewellColorRole> tidewellColorRole(std::string_view text) {
    for (const auto role : allTidewellColorRoles)
        if (rawValue(role) == text) return role;
    return std::nullopt;
}

}  // namespace tidewell
