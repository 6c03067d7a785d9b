// Backend records as typed subscriptions decode them: the input is a Convex
// value as a server sends it in a query result, an object whose members are
// the results of the live queries. Each member travels as the core forwards it
// (its Convex JSON text, tagged integers, floats and bytes included) into a
// subscription of its record type; the routines then run through the blocking
// rule in the account's own time zone text.
#include "blocking/breaks/MacRoutineBreakPanelState.h"
#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/WebsiteBlockingUserSettings.h"
#include "support/fuzz/FuzzDriver.h"
#include "sync/client/app/ConvexFloat.h"
#include "sync/client/app/ConvexInt.h"
#include "sync/client/app/SubscriptionAdapter.h"
#include "sync/protocol/Json.h"
#include "sync/protocol/Value.h"

#include <bit>
#include <set>

namespace tidewell::fuzzing {
namespace {

using sync::Value;

// Numbers the way records that count things read them.
struct TaggedNumbers {
    // Integer fields of three widths and float fields of two, some optional, so the decode
    // exercises each kind of tagged number.
    sync::ConvexInt<std::int64_t> total;
    sync::OptionalConvexInt<std::int32_t> streak;
    sync::OptionalConvexInt<std::uint16_t> level;
    sync::ConvexFloat<double> ratio;
    sync::OptionalConvexFloat<float> share;

    static TaggedNumbers fromJsonObject(platform::JsonObjectDecoder& object) {
        return {
            .total = object.required<sync::ConvexInt<std::int64_t>>("total"),
            .streak = object.optional<sync::OptionalConvexInt<std::int32_t>>("streak", {}),
            .level = object.optional<sync::OptionalConvexInt<std::uint16_t>>("level", {}),
            .ratio = object.required<sync::ConvexFloat<double>>("ratio"),
            .share = object.optional<sync::OptionalConvexFloat<float>>("share", {}),
        };
    }
};

// Returns nullptr when the key is absent, which the helpers below treat as no result.
const Value* member(const Value::Object& object, const std::string& key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

template <class T>
std::optional<T> subscriptionRecord(const Value* result) {
    if (!result) return std::nullopt;
    auto text = sync::to_compact_text(result->to_json());
    require(text.has_value(), "a value read from the wire writes as text");
    sync::SubscriptionAdapter<T> adapter;
    std::optional<T> record;
    bool failed = false;
    const auto subscription = adapter.attach({
        .receiveValue = [&record](const T& received) { record = received; },
        .receiveCompletion = [&failed](const auto&) { failed = true; },
    });
    adapter.on_update(std::move(*text));
    // Each update must give exactly one of a value or a failed completion; neither or both fails
    // the run.
    require(record.has_value() != failed, "a result either decodes or fails the subscription");
    return record;
}

template <class T>
std::vector<T> subscriptionList(const Value* result) {
    // A missing or undecodable list reads as empty, so the snapshot can always be built.
    return subscriptionRecord<std::vector<T>>(result).value_or(std::vector<T>{});
}

void checkTaggedNumbers(const Value* result) {
    const auto numbers = subscriptionRecord<TaggedNumbers>(result);
    if (!numbers) return;
    // A decoded record means the member was an object holding total and ratio, so at() finds them.
    const auto& fields = std::get<Value::Object>(result->variant());
    // The comparison runs only when the server sent a plain int64 or double; other encodings are
    // not compared.
    if (const auto* total = std::get_if<std::int64_t>(&fields.at("total").variant())) {
        require(numbers->total.wrappedValue == *total, "a tagged integer reads as the value the server sent");
    }
    if (const auto* ratio = std::get_if<double>(&fields.at("ratio").variant())) {
        // Compared as bit patterns, so NaN payloads and negative zero must match too.
        require(std::bit_cast<std::uint64_t>(numbers->ratio.wrappedValue) == std::bit_cast<std::uint64_t>(*ratio),
                "a float reads as the value the server sent, bit for bit");
    }
}

void checkBlockingRule(const std::optional<FocusSession>& session, const WebsiteBlockingSnapshot& snapshot) {
    // Every blocklist id the session or a routine names; active ids must come from this set.
    std::set<std::string> knownIds;
    if (session) knownIds.insert(session->blocklistIds.begin(), session->blocklistIds.end());
    for (const auto& routine : snapshot.scheduledSessions) {
        knownIds.insert(routine.blocklistIds.begin(), routine.blocklistIds.end());
    }
    // Fixed instants, in seconds from the epoch, including 1e300, that are checked against every
    // input.
    std::vector<double> moments{0.0, 1'773'134'400.0, -62'135'596'800.0, 253'402'300'799.0, 1e300};
    // The second before the session's period end, and the end itself.
    if (session && session->periodEndTime) {
        const double end = session->periodEndTime->time_since_epoch().count();
        moments.insert(moments.end(), {end - 1, end});
    }
    for (const double seconds : moments) {
        const platform::Instant now{std::chrono::duration<double>(seconds)};
        const auto active = activeBlocklistIds(session, snapshot, now, {});
        const std::set<std::string> distinct(active.begin(), active.end());
        require(distinct.size() == active.size(), "each active blocklist is named once");
        require(std::ranges::includes(knownIds, distinct), "only the session's and routines' blocklists are active");
        (void)blockedDomains(active, snapshot);
        (void)macRoutineBreakPanelState(std::nullopt, std::nullopt, snapshot, session, now);
    }
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    auto json = sync::parse_json_text(input);
    // Input that is not JSON, not a value or not an object is skipped, not treated as a failure.
    if (!json) return;
    const auto value = Value::from_json(std::move(*json));
    if (!value || value->kind() != Value::Kind::Object) return;
    const auto& results = std::get<Value::Object>(value->variant());

    checkTaggedNumbers(member(results, "numbers"));
    const auto settings = subscriptionRecord<WebsiteBlockingUserSettings>(member(results, "settings"));
    const auto session = subscriptionRecord<FocusSession>(member(results, "session"));
    WebsiteBlockingSnapshot snapshot{
        .blocklists = subscriptionList<WebsiteBlocklist>(member(results, "blocklists")),
        .filters = subscriptionList<WebsiteFilter>(member(results, "filters")),
        .scheduledSessions = subscriptionList<ScheduledWebsiteBlockingSession>(member(results, "routines")),
        .timezone = settings ? settings->timezone : std::nullopt,
    };
    checkBlockingRule(session, snapshot);
}

}  // namespace tidewell::fuzzing
