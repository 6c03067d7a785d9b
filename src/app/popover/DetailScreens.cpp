/*
 * Navigation helpers for the popover's detail screens. showDetailScreen makes actions that replace
 * the detail screen held in PopoverState, where none means the tabs. appSelectionContent and
 * returnFromAppSelection both branch on AppSelectionSource. Between them they decide what an
 * app-selection screen edits and where its back leads: a routine source goes to its routine's
 * editor, the Deep Work settings source goes to that screen, and the focus source goes back to the
 * tabs.
 */
#include "app/popover/DetailScreens.h"

#include "app/common/LocalDevelopmentEnvironment.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/foundation/Overloaded.h"

#include <algorithm>

namespace tidewell::app {

std::function<void()> showDetailScreen(platform::ui::Binding<PopoverState> state,
                                       std::optional<PopoverDetailScreen> screen) {
    // The binding and screen are moved into the action, so it stays usable after the caller's
    // copies are gone, and each run copies the state, replaces only detailScreen and sets it back.
    return [state = std::move(state), screen = std::move(screen)] {
        PopoverState changed = state.get();
        changed.detailScreen = screen;
        state.set(std::move(changed));
    };
}

platform::URL scheduledSessionsPageURL(std::string_view buildEnvironment, const platform::URL& signInURL) {
    return localOrWebServicePageURL(buildEnvironment, signInURL, "/scheduled-sessions");
}

AppSelectionContent appSelectionContent(const AppSelectionSource& source, const WebsiteBlockingSnapshot& snapshot,
                                        const std::optional<FocusSession>& focusSession) {
    // Any source other than a routine, the Focus or DeepWorkSettings source, edits the Deep Work
    // blocklists; a routine titled "Evening" would instead get "Evening apps" and its current
    // backing sets.
    const auto* routine = std::get_if<AppSelectionSource::Routine>(&source.value);
    if (!routine) {
        return {"Deep Work apps", "Choose apps Tidewell blocks while you are in a deep work session.",
                deepWorkBlocklists(snapshot, focusSession)};
    }
    const std::string& title = routine->routine.title;
    return {title + " apps", "Choose apps " + title + " blocks locally on this Mac.",
            currentBackingSets(snapshot, routine->routine)};
}

std::optional<PopoverDetailScreen> returnFromAppSelection(const AppSelectionSource& source,
                                                          const WebsiteBlockingSnapshot& snapshot,
                                                          const std::optional<FocusSession>& focusSession) {
    return std::visit(
        platform::Overloaded{
            [&](const AppSelectionSource::Routine& routine) -> std::optional<PopoverDetailScreen> {
                // Rows are rebuilt from the current snapshot and session and matched by id, so the
                // editor reopens on the routine as it is stored now.
                const auto rows = macRoutines(snapshot, focusSession);
                const auto current =
                    std::ranges::find(rows, routine.routine.id, [](const MacRoutine& row) { return row.id; });
                return PopoverDetailScreen{
                    PopoverDetailScreen::Routine{current != rows.end() ? *current : routine.routine}};
            },
            [](const AppSelectionSource::Focus&) -> std::optional<PopoverDetailScreen> { return std::nullopt; },
            [](const AppSelectionSource::DeepWorkSettings&) -> std::optional<PopoverDetailScreen> {
                return PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}};
            },
        },
        source.value);
}

}  // namespace tidewell::app
