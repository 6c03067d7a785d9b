/*
 * Value types that name which detail screen the popover shows over its tabs and, for the
 * application-selection screen, whose application list it edits. Each type wraps a std::variant in
 * a struct with defaulted equality, so two values are equal only when they hold the same
 * alternative with equal payloads.
 */
#pragma once

#include "blocking/routines/MacRoutine.h"

#include <variant>

namespace tidewell::app {

// Whose applications an application-selection screen edits.
struct AppSelectionSource {
    struct Routine {
        MacRoutine routine;
        bool operator==(const Routine&) const = default;
    };
    struct Focus {
        bool operator==(const Focus&) const = default;
    };
    struct DeepWorkSettings {
        bool operator==(const DeepWorkSettings&) const = default;
    };

    std::variant<Routine, Focus, DeepWorkSettings> value;

    bool operator==(const AppSelectionSource&) const = default;
};

// A screen the popover shows in place of its tabs.
struct PopoverDetailScreen {
    struct Routine {
        MacRoutine routine;
        bool operator==(const Routine&) const = default;
    };
    struct AppSelection {
        AppSelectionSource source;
        bool operator==(const AppSelection&) const = default;
    };
    struct DeepWorkSettings {
        bool operator==(const DeepWorkSettings&) const = default;
    };

    // RoutinesTab::openRoutine sets DeepWorkSettings for a manual routine and Routine, carrying
    // the row, for a scheduled one.
    std::variant<Routine, AppSelection, DeepWorkSettings> value;

    bool operator==(const PopoverDetailScreen&) const = default;
};

}  // namespace tidewell::app
