/*
 * Queues changes to one account and writes them in batches. When nothing is under way, runWaiting
 * stages every waiting change at once, asks for a single file write covering all of them, and
 * returns with busy_ still set. Changes submitted during the write only join the queue. finish
 * keeps or drops the staged changes, answers the batch, and calls runWaiting again for whatever
 * arrived in the meantime.
 */
#include "DemoAccountWriter.h"

#include "DemoAccount.h"
#include "KeepFailure.h"
#include "deployment/SyncMessages.h"
#include "platform/foundation/TerminalText.h"

#include <algorithm>

namespace tidewell::localdeployment {

void DemoAccountWriter::submit(Change change, Done done) {
    waiting_.emplace_back(std::move(change), std::move(done));
    // While busy_ is set, the running loop or the pending write's finish will pick this change up.
    if (!busy_) runWaiting();
}

void DemoAccountWriter::runWaiting() {
    busy_ = true;
    while (!waiting_.empty()) {
        std::vector<Staged> batch;
        // Emptying the queue here means changes submitted from the answers below fall into the
        // next batch.
        for (auto& [change, done] : std::exchange(waiting_, {})) {
            Outcome outcome = staged(change);
            batch.push_back({std::move(done), std::move(outcome)});
        }
        if (auto file = account_.stagedFile()) {
            writeFile_(std::move(*file), [weak = weak_from_this(), batch = std::move(batch)](
                                             const std::expected<void, platform::StorageError>& written) mutable {
                // If the writer is gone by the time the write returns, the batch's callbacks are
                // never called.
                if (const auto writer = weak.lock()) writer->finish(std::move(batch), written);
            });
            return;
        }
        // Nothing to write, or an account kept in memory only.
        account_.keepStaged();
        answer(std::move(batch));
    }
    busy_ = false;
}

DemoAccountWriter::Outcome DemoAccountWriter::staged(const Change& change) {
    try {
        return change(account_);
    } catch (const std::exception& failure) {
        logger_.error("Could not run a change to the account: {}",
                      platform::Public{platform::quotedForTerminal(failure.what())});
        return std::unexpected(std::string(deployment::mutation_fault_message));
    }
}

void DemoAccountWriter::finish(std::vector<Staged> batch, const std::expected<void, platform::StorageError>& written) {
    if (written) {
        account_.keepStaged();
    } else {
        account_.dropStaged(written.error());
        const std::string failure = keepFailureMessage(written.error());
        for (Staged& staged : batch) {
            // Only changes that had succeeded take the write failure; ones that failed earlier
            // keep their own reason.
            if (staged.outcome) staged.outcome = std::unexpected(failure);
        }
    }
    answer(std::move(batch));
    runWaiting();
}

void DemoAccountWriter::answer(std::vector<Staged> batch) {
    std::vector<std::string> changed;
    for (Staged& staged : batch) {
        if (!staged.outcome) continue;
        // For example, if A changes {q1, q2}, B fails and C changes {q2, q3}, then A gets {q1, q2,
        // q3}, B gets its error and C gets an empty list.
        for (std::string& query : *staged.outcome) {
            if (std::ranges::find(changed, query) == changed.end()) changed.push_back(std::move(query));
        }
        // Clearing removes the moved-from strings, so a success other than the first reports no
        // queries.
        staged.outcome->clear();
    }
    const auto first = std::ranges::find_if(batch, [](const Staged& staged) { return staged.outcome.has_value(); });
    if (first != batch.end()) *first->outcome = std::move(changed);
    for (Staged& staged : batch) staged.done(std::move(staged.outcome));
}

}  // namespace tidewell::localdeployment
