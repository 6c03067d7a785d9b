#pragma once

#include "design/TidewellTimerDialTone.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace tidewell {

// The large round clock of a focus session: the phase-coloured progress ring
// with the time in big monospaced digits and a short detail line under it.
struct TidewellTimerDial {
    std::string time;
    std::string detail;
    TidewellTimerDialTone tone = TidewellTimerDialTone::focus;
    double value = 0;
    double size = 0;
    bool compact = false;
    // Replaces the tone's colours of both texts; the ring keeps its own.
    std::optional<platform::ui::Color> foregroundColor;

    // The ring's thickness and the clock's font size for this size and variant.
    double strokeWidth() const;
    double clockFontSize() const;

    platform::ui::View body() const;
};

}  // namespace tidewell
