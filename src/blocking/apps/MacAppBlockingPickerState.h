#pragma once

#include <string>

namespace tidewell {

// How the application picker shows one installed application.
struct MacAppBlockingPickerState {
    enum class Kind { unavailable, available, selected };

    static MacAppBlockingPickerState unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }
    static MacAppBlockingPickerState available() { return {Kind::available, {}}; }
    static MacAppBlockingPickerState selected() { return {Kind::selected, {}}; }

    Kind kind = Kind::available;
    // Why the application cannot be blocked, for `unavailable`.
    std::string reason;

    bool operator==(const MacAppBlockingPickerState&) const = default;
};

}  // namespace tidewell
