// Arbitrary text through the record decoders and, when it decodes, through the
// blocking policy: no input may crash, leak or hit undefined behaviour.
#include <string_view>
#include <vector>

#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/WebsiteBlockingUserSettings.h"
#include "platform/foundation/JsonDecoder.h"
#include "support/fuzz/FuzzDriver.h"

// The same text is tried as each record type in turn; the settings decode and the host
// normalization are run only to see that they survive, and their results are dropped.
void tidewell::fuzzing::fuzzOneInput(std::string_view text) {
    (void)platform::decodeJsonText<WebsiteBlockingUserSettings>(text);
    (void)normalizedBlockedHost(text);
    const auto session = platform::decodeJsonText<FocusSession>(text);
    const auto blocklists = platform::decodeJsonText<std::vector<WebsiteBlocklist>>(text);
    const auto routines = platform::decodeJsonText<std::vector<ScheduledWebsiteBlockingSession>>(text);
    // The policy runs only when the text reads as routines or as blocklists; text that reads only
    // as a focus session or as settings stops here.
    if (!routines && !blocklists) {
        return;
    }

    WebsiteBlockingSnapshot snapshot{.timezone = "America/New_York"};
    std::vector<std::string> ids;
    // Each routine's own blocklists go into the snapshot, but if the same text also reads as
    // blocklists (an empty array, for one), the assignment below replaces them.
    if (routines) {
        snapshot.scheduledSessions = *routines;
        for (const auto& routine : *routines) {
            snapshot.blocklists.insert(snapshot.blocklists.end(), routine.blocklists.begin(), routine.blocklists.end());
        }
    }
    if (blocklists) {
        snapshot.blocklists = *blocklists;
        for (const auto& blocklist : *blocklists) {
            // These ids are checked directly at the end, whether or not any blocklist is active.
            ids.push_back(blocklist.id);
            snapshot.filters.insert(snapshot.filters.end(), blocklist.filters.begin(), blocklist.filters.end());
        }
    }
    // Two positive instants, a far negative one and zero, so the policy's time handling meets
    // extremes as well as ordinary values.
    for (double seconds : {1'710'054'000.0, 1'730'613'600.0, -1e18, 0.0}) {
        const platform::Instant now{std::chrono::duration<double>(seconds)};
        const auto active = activeBlocklistIds(session ? std::optional(*session) : std::nullopt, snapshot, now, {});
        (void)blockedDomains(active, snapshot);
    }
    (void)blockedDomains(ids, snapshot);
}
