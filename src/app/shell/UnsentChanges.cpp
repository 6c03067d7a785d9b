/*
 * Collects which stores still have a write waiting for the server, and turns that list into
 * readable names and a quit confirmation whose wording follows the count.
 */
#include "app/shell/UnsentChanges.h"

#include <fmt/format.h>

namespace tidewell::app {

// A missing store counts as nothing pending; names are added routine first, then timer.
UnsentChanges UnsentChanges::of(const AppStores& stores) {
    UnsentChanges unsent;
    // A store is busy from the moment its write starts until the server answers.
    if (stores.blockingDataStore && *stores.blockingDataStore->isPerformingRoutineAction)
        unsent.names_.push_back("your routine change");
    if (stores.focusSessionStore && *stores.focusSessionStore->isPerformingAction)
        unsent.names_.push_back("your timer change");
    return unsent;
}

std::string UnsentChanges::names() const {
    if (names_.size() < 2) return names_.empty() ? std::string() : std::string(names_.front());
    // With two or more names, all but the last are joined with ", ", then " and " and the last, so
    // three names give "a, b and c".
    return fmt::format("{} and {}", fmt::join(names_.begin(), names_.end() - 1, ", "), names_.back());
}

platform::Alert UnsentChanges::quitAlert() const {
    const bool one = names_.size() == 1;
    // The button titles are in the order of `keepRunningButton` (0) and `quitAnywayButton` (1).
    return platform::Alert{
        .style = platform::Alert::Style::warning,
        .messageText = fmt::format("Quit and lose {}?", names()),
        .informativeText = fmt::format("Tidewell has not been able to send {} to its server yet. {} sent once the "
                                       "server is back, as long as Tidewell keeps running.",
                                       one ? "this change" : "these changes", one ? "It is" : "They are"),
        .buttonTitles = {"Keep Running", "Quit Anyway"},
        .cancelButton = keepRunningButton,
        .destructiveButton = quitAnywayButton,
    };
}

}  // namespace tidewell::app
