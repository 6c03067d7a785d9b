// The user defaults file as the app finds it at launch, with the routine break
// stored in it as base64 data: reading never fails hard, the break store runs
// over whatever was read, and a break taken then is stored without losing any
// other value, so the next launch reads it back.
#include "blocking/breaks/MacRoutineBreakPanelState.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "platform/foundation/JsonFileUserDefaults.h"
#include "platform/foundation/JsonText.h"
#include "support/fuzz/FuzzDriver.h"

#include "support/platform/async/ManualClock.h"

namespace tidewell::fuzzing {
namespace {

using std::chrono::system_clock;

// 2026-03-10T09:20:00Z.
const system_clock::time_point launchTime{std::chrono::seconds(1'773'134'400)};

// One routine that blocks at every moment, so a break can always be taken.
WebsiteBlockingSnapshot snapshotWithAnActiveRoutine() {
    return {.scheduledSessions = {{
                .id = "routine",
                .name = "Always",
                .isPermanent = true,
                .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
                .blocklistIds = {"blocklist"},
            }},
            .timezone = "Europe/Berlin"};
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    const auto file = freshScratchFolder() / "UserDefaults.json";
    writeFile(file, input);
    const auto defaults = std::make_shared<platform::JsonFileUserDefaults>(file, launchTime, quietLogger());

    platform::ManualClock clock(launchTime);
    const platform::Instant now{launchTime};
    const auto snapshot = snapshotWithAnActiveRoutine();
    MacRoutineBreakStore store(defaults, clock, quietLogger());
    (void)store.isBreakActive();
    (void)store.pausedScheduledSessionIds(now);
    (void)macRoutineBreakPanelState(store.activeBreak(), store.nextEligibleAt(), snapshot, std::nullopt, now);
    store.reconcile(std::nullopt, now);
    if (!store.takeBreak(snapshot, std::nullopt, now)) {
        require(store.errorMessage().has_value(), "a refused break says why");
        return;
    }

    const auto reread = std::make_shared<platform::JsonFileUserDefaults>(file, launchTime, quietLogger());
    const MacRoutineBreakStore relaunched(reread, clock, quietLogger());
    require(relaunched.activeBreak() == store.activeBreak(), "the break taken is read back");
    require(relaunched.nextEligibleAt() == store.nextEligibleAt(), "the next allowed moment is read back");

    const auto stored = platform::parseJsonText(input);
    if (!stored || !stored->is_object()) return;
    for (const auto& [key, value] : stored->items()) {
        if (key == MacRoutineBreakStore::activeBreakKey || key == MacRoutineBreakStore::nextEligibleAtKey) continue;
        require(reread->value(key) == defaults->value(key), "every other value survives the write");
    }
}

}  // namespace tidewell::fuzzing
