/*
 * Keeps this computer's routine break and the end of its cooldown, both as published values and
 * under two user-defaults keys. The constructor loads both. takeBreak checks its refusals in
 * order, collects the ids of the active routines, and stores the break and its cooldown in one
 * apply before updating memory. reconcile and endBreak clear the break but leave the cooldown as
 * it is. refuse records the message that callers read through errorMessage.
 */
#include "blocking/breaks/MacRoutineBreakStore.h"

#include "blocking/breaks/MacRoutineBreakPanelState.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "platform/async/Uuid.h"

namespace tidewell {

namespace {

bool blocks(const std::optional<FocusSession>& focusSession, platform::Instant now) {
    return focusSession && isFocusSessionBlocking(*focusSession, now);
}

}  // namespace

MacRoutineBreakStore::MacRoutineBreakStore(std::shared_ptr<platform::UserDefaults> defaults,
                                           const platform::Clock& clock, platform::Logger logger)
    : defaults_(std::move(defaults)),
      clock_(clock),
      logger_(std::move(logger)) {
    // The stored bytes are viewed as text in place and then parsed.
    if (const auto stored = defaults_->data(activeBreakKey)) {
        const std::string_view text(reinterpret_cast<const char*>(stored->data()), stored->size());
        if (auto loaded = MacRoutineBreak::fromJsonText(text)) {
            activeBreak_ = std::move(loaded);
        } else {
            // Left where it is: the next break overwrites it and ending a break removes it.
            logger_.error("The stored routine break could not be read; no break is running");
        }
    }
    // The cooldown is kept as a plain number of milliseconds since 1970.
    if (const auto milliseconds = defaults_->number(nextEligibleAtKey)) {
        nextEligibleAt_ = platform::instantFromEpochMilliseconds(*milliseconds);
    }
}

// Reads the store's clock rather than taking a time; a break whose end equals now counts as over.
bool MacRoutineBreakStore::isBreakActive() const {
    return activeBreak() && epochMilliseconds(clock_.now()) < activeBreak()->endsAtEpochMs;
}

void MacRoutineBreakStore::reconcile(const std::optional<FocusSession>& focusSession, platform::Instant now) {
    if (!activeBreak()) return;
    // Ends the break when a focus session blocks or when now has reached its end, comparing
    // milliseconds with fractions kept.
    if (blocks(focusSession, now) || epochMilliseconds(now) >= activeBreak()->endsAtEpochMs) endBreak();
}

std::set<std::string> MacRoutineBreakStore::pausedScheduledSessionIds(platform::Instant now) const {
    // Gives no ids once the break has run out, even before reconcile has removed it.
    if (!activeBreak() || activeBreak()->endsAtEpochMs <= epochMilliseconds(now)) return {};
    return {activeBreak()->scheduledSessionIds.begin(), activeBreak()->scheduledSessionIds.end()};
}

void MacRoutineBreakStore::endBreak() {
    // A failed removal is only logged; the break is cleared from memory regardless.
    if (auto removed = defaults_->remove(std::string(activeBreakKey)); !removed) {
        logger_.error("Could not remove the stored routine break: {}", platform::Public{removed.error().description});
    }
    activeBreak_ = std::nullopt;
    errorMessage_ = std::nullopt;
}

bool MacRoutineBreakStore::takeBreak(const WebsiteBlockingSnapshot& snapshot,
                                     const std::optional<FocusSession>& focusSession, platform::Instant now) {
    // Cleared first so that a successful call leaves no earlier message behind.
    errorMessage_ = std::nullopt;
    const double nowMs = epochMilliseconds(now);
    // The refusals are checked in this order. The cooldown always outlasts the break, 3600 against
    // 600 seconds. So for a break taken at 10:00, a call at 10:05 reports alreadyActive and one at
    // 10:30 reports cooldownActive.
    if (activeBreak() && activeBreak()->endsAtEpochMs > nowMs) return refuse(MacRoutineBreakActionError::alreadyActive);
    if (blocks(focusSession, now)) return refuse(MacRoutineBreakActionError::deepWorkActive);
    if (nextEligibleAt() && *nextEligibleAt() > now) return refuse(MacRoutineBreakActionError::cooldownActive);

    // The set makes the ids unique and ascending, as the break's record requires.
    std::set<std::string> pausedIds;
    for (const auto& routine : snapshot.scheduledSessions) {
        if (isScheduledSessionActive(now, snapshot.timezone, routine)) pausedIds.insert(routine.id);
    }
    if (pausedIds.empty()) return refuse(MacRoutineBreakActionError::noActiveRoutine);

    // For example, now at 1,000,000 ms gives an end of 1,600,000 ms, and the next allowed moment
    // is 4,600,000 ms.
    MacRoutineBreak routineBreak{
        .id = platform::Uuid::random().text(),
        .scheduledSessionIds = {pausedIds.begin(), pausedIds.end()},
        .routineNames = activeRoutineTitles(snapshot, now),
        .startedAtEpochMs = nowMs,
        .endsAtEpochMs = epochMilliseconds(now + breakDuration),
    };
    const platform::Instant nextAllowed = now + cooldown;

    const auto text = routineBreak.jsonText();
    // The text can fail only on strings that are not UTF-8.
    if (!text) return refuse(MacRoutineBreakActionError::persistenceFailed);
    // Both keys or neither: a break without its cooldown must never be left behind.
    const auto stored = defaults_->apply({
        {std::string(activeBreakKey), platform::Data(text->begin(), text->end())},
        {std::string(nextEligibleAtKey), epochMilliseconds(nextAllowed)},
    });
    if (!stored) {
        logger_.error("Could not store the routine break: {}", platform::Public{stored.error().description});
        return refuse(MacRoutineBreakActionError::persistenceFailed);
    }
    // Memory changes only after storage succeeds, so the published values never run ahead of what
    // was stored.
    activeBreak_ = std::move(routineBreak);
    nextEligibleAt_ = nextAllowed;
    return true;
}

// Always returns false, so a caller can return its result directly.
bool MacRoutineBreakStore::refuse(MacRoutineBreakActionError error) {
    errorMessage_ = std::string(errorDescription(error));
    return false;
}

}  // namespace tidewell
