/*
 * Implements the routine writer used when no backend takes routine changes: each of its three
 * operations throws the cancelled-task error, which the store's runSave catches and turns into its
 * save-failed message.
 */
#include "routines/UnavailableWebsiteRoutineController.h"

#include "routines/TaskCancelledError.h"

namespace tidewell {

boost::asio::awaitable<void> UnavailableWebsiteRoutineController::updateScheduledSession(AuthToken, std::string,
                                                                                         MacRoutineDraft) const {
    throwTaskCancelled();
    // The co_return makes this a coroutine, so the error is thrown when the caller awaits it
    // rather than when the call is made.
    co_return;
}

boost::asio::awaitable<void> UnavailableWebsiteRoutineController::updateBlocklist(AuthToken, std::string, std::string,
                                                                                  std::vector<std::string>,
                                                                                  std::vector<std::string>) const {
    throwTaskCancelled();
    co_return;
}

boost::asio::awaitable<void> UnavailableWebsiteRoutineController::updateFocusSessionBlocklists(
    AuthToken, std::string, std::vector<std::string>) const {
    throwTaskCancelled();
    co_return;
}

}  // namespace tidewell
