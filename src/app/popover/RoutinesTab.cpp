/*
 * Builds the routines tab from the stores as one column: a header, a waiting notice, the
 * routine-break panel, the routine rows or an empty state, and the last routine-action error.
 * Actions from the rows and the panel write into the popover state binding. openRoutine sets the
 * detail screen, and requestRoutineBreak sets a break intervention request. Each row is marked
 * active by isRoutineCurrentlyActive, measured against a single instant read when the tab is
 * built.
 */
#include "app/popover/RoutinesTab.h"

#include "blocking/policy/ActiveBlockingPolicy.h"
#include "design/ErrorDetailsView.h"
#include "design/TidewellEmptyState.h"
#include "design/TidewellLoadingOverlay.h"
#include "design/TidewellSectionHeader.h"
#include "design/WaitingForConnectionNotice.h"
#include "platform/ui/LazyVStack.h"
#include "platform/ui/Stack.h"
#include "routines/MacRoutineBreakPanelHost.h"
#include "routines/RoutineRow.h"

#include <memory>
#include <utility>

namespace tidewell::app {

using namespace platform::ui;

namespace {

// A row's card and the spacing after it, until the page has measured them.
constexpr double routineRowHeight = 120;

}  // namespace

View RoutinesTab::body(BuildContext& context) const {
    const auto& routineStore = *stores.blockingDataStore;
    const WebsiteBlockingSnapshot& snapshot = *routineStore.snapshot;
    // The session is read once and passed to both routineRows and the break panel, so the two see
    // the same value in this build.
    const std::optional<FocusSession> session = stores.focusSessionStore->session();
    const std::shared_ptr<const std::vector<MacRoutine>> rows = routineStore.routineRows(session);
    // Every row built from this tab, lazily or not, is judged against this one instant, not
    // against the moment it is built.
    const platform::Instant now(context.now());
    // One copy for every row's action, rather than one each.
    const auto tab = std::make_shared<const RoutinesTab>(*this);

    // Waiting for the connection, the tab stays usable (a routine break
    // needs none) and says first what waits.
    const bool waiting = stores.isWaitingForConnection();
    std::vector<View> column{TidewellSectionHeader{"Routines", "Available blocking routines."}};
    // The notice appears only while a routine action is pending with no connection. The loading
    // overlay below is held back in exactly that case, so the two never show together.
    if (waiting && *routineStore.isPerformingRoutineAction)
        column.emplace_back(
            WaitingForConnectionNotice{"Your routine change is saved once it is back, while Tidewell keeps running."});
    column.emplace_back(MacRoutineBreakPanelHost{
        .store = stores.routineBreakStore,
        .snapshot = snapshot,
        .focusSession = session,
        .onTakeBreak = [tab](const std::vector<std::string>& routineNames) { tab->requestRoutineBreak(routineNames); },
        .clock = services->appSelection->clock});
    // An empty list shows the onboarding hint in place of the stack.
    if (rows->empty()) {
        column.emplace_back(TidewellEmptyState{"No routines yet", "Finish onboarding to create your first routines."});
    } else {
        // Only the rows in reach of the page's view are built: an account may hold thousands.
        column.push_back(LazyVStack(
            rows->size(),
            [tab, rows, now](std::size_t index) {
                // The index is within rows->size() as given to LazyVStack, and rows is this
                // build's shared list, so it stays valid even if the store later publishes a new
                // one.
                const MacRoutine& row = (*rows)[index];
                // Holding the rows keeps `edited` alive after the store has moved on.
                return View(RoutineRow{.routine = row,
                                       .isCurrentlyActive = tab->isRoutineCurrentlyActive(row, now),
                                       .onEdit = [tab, rows, edited = &row] { tab->openRoutine(*edited); }})
                    .id(row.id);
            },
            routineRowHeight, HorizontalAlignment::center, 8));
    }
    // The details view is added only while the store holds an error.
    if (const auto& error = *routineStore.routineActionError)
        column.emplace_back(ErrorDetailsView{"Routine update failed.", *error, services->errorDetails});

    // The overlay needs a pending action and a live connection. While waiting, the notice above
    // takes its place and the tab stays usable.
    return VStack(std::move(column), HorizontalAlignment::leading, 12)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
        .modifier(tidewellLoadingOverlay(*routineStore.isPerformingRoutineAction && !waiting, "Updating routine",
                                         "Syncing changes to Tidewell."));
}

// A manual row follows the focus session, read afresh from its store here. A scheduled row needs a
// scheduledSession and is tested in the snapshot's time zone. For example, a scheduled row with no
// scheduledSession is never active.
bool RoutinesTab::isRoutineCurrentlyActive(const MacRoutine& row, platform::Instant now) const {
    switch (row.kind) {
        case MacRoutine::Kind::manual: {
            const std::optional<FocusSession> session = stores.focusSessionStore->session();
            return session && isFocusSessionBlocking(*session, now);
        }
        case MacRoutine::Kind::scheduled:
            return row.scheduledSession &&
                   isScheduledSessionActive(now, stores.blockingDataStore->snapshot->timezone, *row.scheduledSession);
    }
    // Reached only for a kind outside the two handled.
    return false;
}

void RoutinesTab::openRoutine(const MacRoutine& row) const {
    // The whole state is copied and written back, so its other fields keep their values. Only
    // detailScreen changes.
    PopoverState changed = state.get();
    changed.detailScreen = row.kind == MacRoutine::Kind::manual
                               ? PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}}
                               : PopoverDetailScreen{PopoverDetailScreen::Routine{row}};
    state.set(std::move(changed));
}

void RoutinesTab::requestRoutineBreak(const std::vector<std::string>& routineNames) const {
    stores.routineBreakStore->clearErrorMessage();
    PopoverState changed = state.get();
    // Each request gets a random id, so two requests with the same routine names are still told
    // apart.
    changed.routineBreakIntervention =
        MacRoutineBreakInterventionRequest{.id = platform::Uuid::random(), .routineNames = routineNames};
    state.set(std::move(changed));
}

}  // namespace tidewell::app
