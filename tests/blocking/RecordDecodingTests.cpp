/*
 * Checks how decodeJsonText turns JSON text into the blocking records: a scheduled routine, a
 * focus session, blocklists, filters and user settings. It also checks how snapshots compare. Two
 * valid base documents are kept as constants, and each test builds variants with changed, which
 * sets or removes one key on a copy, then decodes the dumped text. Successes are compared field by
 * field or against a whole expected record. Failures are checked by their Kind and by the
 * codingPath that names the failing key or index, which together fix which fields are required,
 * which treat a missing key like null, and how numbers, epochs and repeated identifiers are read.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "blocking/records/WebsiteBlockingUserSettings.h"
#include "platform/foundation/JsonDecoder.h"

namespace tidewell {
namespace {

using platform::decodeJsonText;
using platform::DecodingError;
using Kind = DecodingError::Kind;
using Json = nlohmann::json;

// A valid routine carrying every field, with a nested blocklist and filter. unknownKey matches no
// record field, so the first test can show that such keys are skipped rather than rejected.
const Json routineDocument = Json::parse(R"({
    "_id": "r1", "name": "Evening", "type": "wind_down", "activated": true, "isPermanent": false,
    "startTimeHour": 22, "startTimeMinute": 0, "endTimeHour": 6, "endTimeMinute": 30,
    "repeatOn": ["monday", "friday"], "blocklistIds": ["b1"],
    "blocklists": [{"_id": "b1", "name": "Social", "urls": ["x.com"], "selectedFilters": ["f1"],
                    "filters": [{"_id": "f1", "name": "News", "urls": ["cnn.com"], "category": "news"}]}],
    "unknownKey": {"ignored": [1, 2]}
})");

// A valid focus session. The end epoch carries a half-millisecond fraction so the tests can check
// that the fraction survives decoding.
const Json focusDocument = Json::parse(R"({
    "_id": "s1", "session_state": "focus", "period_start_time_epoch": 1700000000000,
    "period_end_time_epoch": 1700001500000.5, "blockingEnabled": true, "timer_mode": "countdown",
    "blocklistIds": ["b1", "b2"]
})");

// One change to a valid document: a key set to a value, or removed when the value is discarded.
struct Change {
    std::string key;
    Json value;
};

// Takes the document by value, so the shared base constants are never altered and every case
// starts from the valid original. Erasing a key that is not present leaves the object unchanged.
Json changed(Json document, const Change& change) {
    if (change.value.is_discarded()) {
        document.erase(change.key);
    } else {
        document[change.key] = change.value;
    }
    return document;
}

// The marker that tells changed to erase the key instead of storing a value. It is never written
// into a document itself.
const Json removed = Json(Json::value_t::discarded);

// The expected outcome of decoding a base document after one change. codingPath is written as
// dotted keys with bracketed indexes, such as blocklists[0].filters[0]._id, and is empty at the
// top level.
struct FailureCase {
    Change change;
    Kind kind;
    std::string codingPath;
};

// The expected record names every field, so any field the decoder drops or misreads breaks the
// equality. unknownKey has no counterpart and must leave the result unaffected.
TEST(RecordDecoding, RoutineDecodesEveryFieldAndIgnoresUnknownKeys) {
    const auto routine = decodeJsonText<ScheduledWebsiteBlockingSession>(routineDocument.dump());
    ASSERT_TRUE(routine) << routine.error().description();
    const ScheduledWebsiteBlockingSession expected{
        .id = "r1",
        .name = "Evening",
        .type = ScheduledWebsiteBlockingSessionType::windDown,
        .activated = true,
        .isPermanent = false,
        .startTimeHour = 22,
        .startTimeMinute = 0,
        .endTimeHour = 6,
        .endTimeMinute = 30,
        .repeatOn = {WebsiteBlockingWeekday::monday, WebsiteBlockingWeekday::friday},
        .blocklistIds = {"b1"},
        .blocklists = {{.id = "b1",
                        .name = "Social",
                        .urls = {"x.com"},
                        .selectedFilters = {"f1"},
                        .filters = {{.id = "f1", .name = "News", .urls = {"cnn.com"}, .category = "news"}}}},
    };
    EXPECT_EQ(*routine, expected);
}

TEST(RecordDecoding, RoutineOptionalFieldsTreatMissingAndNullAlike) {
    // Runs once with the four keys erased and once with them set to null. Both passes must give
    // empty optionals and an empty blocklists vector, not an error.
    for (const Json& absent : {removed, Json(nullptr)}) {
        Json document = routineDocument;
        for (const char* key : {"type", "activated", "isPermanent", "blocklists"}) {
            document = changed(document, {key, absent});
        }
        const auto routine = decodeJsonText<ScheduledWebsiteBlockingSession>(document.dump());
        ASSERT_TRUE(routine) << routine.error().description();
        EXPECT_EQ(routine->type, std::nullopt);
        EXPECT_EQ(routine->activated, std::nullopt);
        EXPECT_EQ(routine->isPermanent, std::nullopt);
        EXPECT_TRUE(routine->blocklists.empty());
    }
}

TEST(RecordDecoding, RoutineWholeNumbersAreSigned64BitIntegers) {
    // Accepted texts are numbers with no fractional part, in any notation. Both 9.0 and 9e0 become
    // 9, -0.0 becomes 0, and both int64 limits are reached exactly.
    const std::vector<std::pair<std::string, std::int64_t>> accepted = {
        {"9", 9},
        {"9.0", 9},
        {"9e0", 9},
        {"-0.0", 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [text, expected] : accepted) {
        Json document = changed(routineDocument, {"startTimeHour", Json::parse(text)});
        const auto routine = decodeJsonText<ScheduledWebsiteBlockingSession>(document.dump());
        ASSERT_TRUE(routine) << text << ": " << routine.error().description();
        EXPECT_EQ(routine->startTimeHour, expected) << text;
    }
    // Rejected texts are fractions, 9223372036854775808 (one past the int64 maximum), the uint64
    // maximum, and ±1e19, which lie beyond either int64 limit. Each must fail as dataCorrupted at
    // startTimeHour instead of wrapping or truncating.
    for (const char* text : {"9.5", "-0.25", "9223372036854775808", "18446744073709551615", "1e19", "-1e19"}) {
        // The document is spelled out as raw text so each number reaches the decoder exactly as
        // listed. Passing it through Json::parse and dump could respell it, for example in
        // exponent form.
        const std::string document =
            R"({"_id":"r","name":"n","startTimeHour":)" + std::string(text) +
            R"(,"startTimeMinute":0,"endTimeHour":0,"endTimeMinute":0,"repeatOn":[],"blocklistIds":[]})";
        const auto routine = decodeJsonText<ScheduledWebsiteBlockingSession>(document);
        ASSERT_FALSE(routine) << text;
        EXPECT_EQ(routine.error().kind, Kind::dataCorrupted) << text;
        EXPECT_EQ(routine.error().codingPath, "startTimeHour") << text;
    }
}

// Each case alters one key of the valid routine. A removed required key gives keyNotFound, null
// gives valueNotFound, and a wrong JSON type gives typeMismatch; 1 does not count as a boolean.
// Enum text is matched case-sensitively, so Friday and Wind_down give dataCorrupted. Paths reach
// into arrays and nested records: a second blocklist lacking _id reports blocklists[1]._id.
TEST(RecordDecoding, RoutineFailuresNameTheirKindAndPlace) {
    const std::vector<FailureCase> cases = {
        {{"_id", removed}, Kind::keyNotFound, "_id"},
        {{"name", nullptr}, Kind::valueNotFound, "name"},
        {{"blocklistIds", removed}, Kind::keyNotFound, "blocklistIds"},
        {{"blocklistIds", nullptr}, Kind::valueNotFound, "blocklistIds"},
        {{"repeatOn", removed}, Kind::keyNotFound, "repeatOn"},
        {{"repeatOn", Json::array({"monday", "Friday"})}, Kind::dataCorrupted, "repeatOn[1]"},
        {{"repeatOn", Json::array({"monday", nullptr})}, Kind::valueNotFound, "repeatOn[1]"},
        {{"repeatOn", "monday"}, Kind::typeMismatch, "repeatOn"},
        {{"endTimeMinute", "30"}, Kind::typeMismatch, "endTimeMinute"},
        {{"activated", 1}, Kind::typeMismatch, "activated"},
        {{"isPermanent", "false"}, Kind::typeMismatch, "isPermanent"},
        {{"type", "Wind_down"}, Kind::dataCorrupted, "type"},
        {{"type", 3}, Kind::typeMismatch, "type"},
        {{"blocklists", Json::parse(R"([{"_id": "b1"}, {"name": "no id"}])")}, Kind::keyNotFound, "blocklists[1]._id"},
        {{"blocklists", Json::parse(R"([{"_id": "b1", "filters": [{"_id": 7}]}])")},
         Kind::typeMismatch,
         "blocklists[0].filters[0]._id"},
        {{"blocklists", Json::parse(R"([{"_id": "b1", "urls": ["a.com", 5]}])")},
         Kind::typeMismatch,
         "blocklists[0].urls[1]"},
    };
    // All cases share one loop, so each assertion prints the change that produced it.
    for (const FailureCase& failure : cases) {
        const std::string document = changed(routineDocument, failure.change).dump();
        const auto routine = decodeJsonText<ScheduledWebsiteBlockingSession>(document);
        ASSERT_FALSE(routine) << failure.change.key << " = " << failure.change.value;
        EXPECT_EQ(routine.error().kind, failure.kind) << failure.change.key << " = " << failure.change.value;
        EXPECT_EQ(routine.error().codingPath, failure.codingPath)
            << failure.change.key << " = " << failure.change.value;
    }
}

// Three faults are present: _id has the wrong type, name is missing, and repeatOn is a string.
// Only the _id mismatch is expected, so decoding stops at the first failure, and _id is checked
// before name and repeatOn.
TEST(RecordDecoding, FieldsAreReadInOrderAndTheFirstFailureIsReported) {
    Json document = changed(routineDocument, {"_id", 5});
    document.erase("name");
    document["repeatOn"] = "sunday";
    const auto routine = decodeJsonText<ScheduledWebsiteBlockingSession>(document.dump());
    ASSERT_FALSE(routine);
    EXPECT_EQ(routine.error().codingPath, "_id");
    EXPECT_EQ(routine.error().kind, Kind::typeMismatch);
}

// The bad element sits at index 1, so its path starts with [1]. The description is expected to
// quote the rejected text. No partial list of the good elements is returned; without the bad
// element, both copies decode.
TEST(RecordDecoding, OneBadElementFailsTheWholeList) {
    Json bad = routineDocument;
    bad["repeatOn"] = Json::array({"Monday"});
    const Json list = Json::array({routineDocument, bad, routineDocument});
    const auto routines = decodeJsonText<std::vector<ScheduledWebsiteBlockingSession>>(list.dump());
    ASSERT_FALSE(routines);
    EXPECT_EQ(routines.error().codingPath, "[1].repeatOn[0]");
    EXPECT_NE(routines.error().description().find("Monday"), std::string::npos);

    const auto good = decodeJsonText<std::vector<ScheduledWebsiteBlockingSession>>(
        Json::array({routineDocument, routineDocument}).dump());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->size(), 2u);
}

// Epoch fields are milliseconds: 1700000000000 becomes an Instant of 1700000000 seconds.
// 1700001500000.5 keeps its fraction, and the expected count is 1700001500000.5 / 1000 =
// 1700001500.0005, so the Instant's count is in seconds with a fractional part.
TEST(RecordDecoding, FocusSessionFields) {
    const auto session = decodeJsonText<FocusSession>(focusDocument.dump());
    ASSERT_TRUE(session) << session.error().description();
    EXPECT_EQ(session->id, "s1");
    EXPECT_EQ(session->state, FocusSessionState::focus);
    EXPECT_EQ(session->periodStartTime, platform::Instant(std::chrono::seconds(1700000000)));
    EXPECT_EQ(session->periodEndTime->time_since_epoch().count(), 1700001500000.5 / 1000.0);
    EXPECT_EQ(session->blockingEnabled, true);
    EXPECT_EQ(session->timerMode, TimerMode::countdown);
    EXPECT_EQ(session->blocklistIds, (std::vector<std::string>{"b1", "b2"}));

    // A plain 500 is also read as milliseconds, which is half a second after the epoch.
    const auto halfSecond = decodeJsonText<FocusSession>(changed(focusDocument, {"period_end_time_epoch", 500}).dump());
    ASSERT_TRUE(halfSecond);
    EXPECT_EQ(halfSecond->periodEndTime, platform::Instant(std::chrono::milliseconds(500)));

    // The wire text break maps to breakSession; the other two states keep their names.
    const std::vector<std::pair<std::string, FocusSessionState>> states = {{"idle", FocusSessionState::idle},
                                                                           {"focus", FocusSessionState::focus},
                                                                           {"break", FocusSessionState::breakSession}};
    for (const auto& [text, state] : states) {
        const auto decoded = decodeJsonText<FocusSession>(changed(focusDocument, {"session_state", text}).dump());
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(decoded->state, state);
    }
    // Timer mode text is snake_case: count_up decodes here, while countUp is rejected among the
    // focus session failures.
    const auto countUp = decodeJsonText<FocusSession>(changed(focusDocument, {"timer_mode", "count_up"}).dump());
    ASSERT_TRUE(countUp);
    EXPECT_EQ(countUp->timerMode, TimerMode::countUp);
}

TEST(RecordDecoding, FocusSessionAbsentFields) {
    // Every field except _id and session_state may be erased or null. The result then equals a
    // session built from those two alone, so absent fields take the record's defaults and
    // blocklistIds is empty.
    for (const Json& absent : {removed, Json(nullptr)}) {
        Json document = focusDocument;
        for (const char* key :
             {"period_start_time_epoch", "period_end_time_epoch", "blockingEnabled", "timer_mode", "blocklistIds"}) {
            document = changed(document, {key, absent});
        }
        const auto session = decodeJsonText<FocusSession>(document.dump());
        ASSERT_TRUE(session) << session.error().description();
        EXPECT_EQ(*session, (FocusSession{.id = "s1", .state = FocusSessionState::focus}));
    }
}

TEST(RecordDecoding, FocusSessionFailures) {
    // For the focus session, _id and session_state are required. Enum text must match exactly, so
    // an empty timer_mode is dataCorrupted too. A quoted epoch is a typeMismatch rather than being
    // read as a number.
    const std::vector<FailureCase> cases = {
        {{"session_state", removed}, Kind::keyNotFound, "session_state"},
        {{"session_state", "Break"}, Kind::dataCorrupted, "session_state"},
        {{"timer_mode", "countUp"}, Kind::dataCorrupted, "timer_mode"},
        {{"timer_mode", ""}, Kind::dataCorrupted, "timer_mode"},
        {{"blockingEnabled", "true"}, Kind::typeMismatch, "blockingEnabled"},
        {{"period_end_time_epoch", "1700000000000"}, Kind::typeMismatch, "period_end_time_epoch"},
        {{"blocklistIds", Json::array({"b1", nullptr})}, Kind::valueNotFound, "blocklistIds[1]"},
        {{"_id", nullptr}, Kind::valueNotFound, "_id"},
    };
    for (const FailureCase& failure : cases) {
        const auto session = decodeJsonText<FocusSession>(changed(focusDocument, failure.change).dump());
        ASSERT_FALSE(session) << failure.change.key << " = " << failure.change.value;
        EXPECT_EQ(session.error().kind, failure.kind) << failure.change.key << " = " << failure.change.value;
        EXPECT_EQ(session.error().codingPath, failure.codingPath) << failure.change.key;
    }
}

// A peer may repeat an identifier any number of times; each counts once, in
// the order of its first appearance.
TEST(RecordDecoding, ListsOfIdentifiersKeepTheFirstOfEach) {
    const Json filter = {{"_id", "f1"}, {"name", "News"}};
    const Json otherFilter = {{"_id", "f2"}, {"name", "Video"}};
    // The selected filters f2, f1, f2, f2, f1 reduce to f2, f1. Filter records are deduplicated by
    // _id, and the first record seen is kept.
    const Json blocklistDocument = {{"_id", "b1"},
                                    {"selectedFilters", {"f2", "f1", "f2", "f2", "f1"}},
                                    {"filters", {otherFilter, filter, otherFilter, filter}}};
    const WebsiteBlocklist blocklist{.id = "b1",
                                     .selectedFilters = {"f2", "f1"},
                                     .filters = {{.id = "f2", .name = "Video"}, {.id = "f1", .name = "News"}}};

    const auto decodedBlocklist = decodeJsonText<WebsiteBlocklist>(blocklistDocument.dump());
    ASSERT_TRUE(decodedBlocklist) << decodedBlocklist.error().description();
    EXPECT_EQ(*decodedBlocklist, blocklist);

    Json routine = routineDocument;
    routine["blocklistIds"] = {"b2", "b1", "b2", "b1", "b1"};
    // The middle blocklist reuses id b1 with a different name and is dropped, so duplicates are
    // discarded by id even when their contents differ. blocklistIds keeps b2 although no blocklist
    // record has that id, so the two lists are not cross-checked.
    routine["blocklists"] = {blocklistDocument, {{"_id", "b1"}, {"name", "later copy"}}, blocklistDocument};
    const auto decodedRoutine = decodeJsonText<ScheduledWebsiteBlockingSession>(routine.dump());
    ASSERT_TRUE(decodedRoutine) << decodedRoutine.error().description();
    EXPECT_EQ(decodedRoutine->blocklistIds, (std::vector<std::string>{"b2", "b1"}));
    EXPECT_EQ(decodedRoutine->blocklists, std::vector<WebsiteBlocklist>{blocklist});

    Json session = focusDocument;
    session["blocklistIds"] = Json::array();
    // 15,000 alternating entries, with even copies giving b2, must still reduce to b2 then b1.
    // This exercises deduplication over a long list.
    for (int copy = 0; copy < 15'000; ++copy) session["blocklistIds"].push_back(copy % 2 == 0 ? "b2" : "b1");
    const auto decodedSession = decodeJsonText<FocusSession>(session.dump());
    ASSERT_TRUE(decodedSession) << decodedSession.error().description();
    EXPECT_EQ(decodedSession->blocklistIds, (std::vector<std::string>{"b2", "b1"}));
}

TEST(RecordDecoding, NamelessFilterHasEmptyNameWhileNamelessBlocklistHasNone) {
    // A filter's null name decodes to an empty string, while a blocklist with no name keeps an
    // empty optional. The two records treat a missing name differently.
    const auto filter = decodeJsonText<WebsiteFilter>(R"({"_id": "f", "name": null})");
    ASSERT_TRUE(filter);
    EXPECT_EQ(*filter, (WebsiteFilter{.id = "f", .name = ""}));

    const auto blocklist = decodeJsonText<WebsiteBlocklist>(R"({"_id": "b"})");
    ASSERT_TRUE(blocklist);
    EXPECT_EQ(*blocklist, (WebsiteBlocklist{.id = "b"}));
    EXPECT_EQ(blocklist->name, std::nullopt);

    // category is optional, but a value that is present must still be a string.
    const auto badCategory = decodeJsonText<WebsiteFilter>(R"({"_id": "f", "category": 5})");
    ASSERT_FALSE(badCategory);
    EXPECT_EQ(badCategory.error().kind, Kind::typeMismatch);
}

TEST(RecordDecoding, UserSettings) {
    const auto full = decodeJsonText<WebsiteBlockingUserSettings>(
        R"({"timezone": "Europe/Paris", "accountSetupStatus": "complete", "hasCompletedOnboarding": false,
            "hasSkippedOnboarding": true})");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (WebsiteBlockingUserSettings{"Europe/Paris", "complete", false, true}));

    // Every settings field may be absent or null. A null timezone with no other keys decodes to
    // the default settings.
    const auto empty = decodeJsonText<WebsiteBlockingUserSettings>(R"({"timezone": null})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, WebsiteBlockingUserSettings{});

    const auto wrongType = decodeJsonText<WebsiteBlockingUserSettings>(R"({"hasCompletedOnboarding": "yes"})");
    ASSERT_FALSE(wrongType);
    EXPECT_EQ(wrongType.error().kind, Kind::typeMismatch);
}

// At the top level the codingPath is empty. An array where an object is expected gives
// typeMismatch.
TEST(RecordDecoding, TopLevelShapes) {
    const auto notAnObject = decodeJsonText<FocusSession>("[]");
    ASSERT_FALSE(notAnObject);
    EXPECT_EQ(notAnObject.error().kind, Kind::typeMismatch);
    EXPECT_EQ(notAnObject.error().codingPath, "");

    // null for a required record is valueNotFound. Only an optional target, decoded next, turns
    // null into an empty result.
    const auto null = decodeJsonText<FocusSession>("null");
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error().kind, Kind::valueNotFound);

    const auto noSession = decodeJsonText<std::optional<FocusSession>>("null");
    ASSERT_TRUE(noSession);
    EXPECT_EQ(*noSession, std::nullopt);
}

TEST(RecordDecoding, TextThatIsNotJsonOrNestsTooDeeplyFailsCleanly) {
    // deep nests 100000 arrays. Whether the nesting is at the top or inside urls, it must give the
    // same dataCorrupted kind as malformed text. The other inputs are: empty text, an unclosed
    // brace, a trailing comma, a stray byte inside a string, and a truncated literal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepInsideRecord = R"({"_id": "f", "urls": )" + deep + "}";
    for (const std::string& text : {std::string(), std::string("{"), std::string(R"({"_id": "f",})"),
                                    std::string("{\"_id\": \"\xff\"}"), std::string("nul"), deep, deepInsideRecord}) {
        const auto filter = decodeJsonText<WebsiteFilter>(text);
        // Only the first 40 characters are printed, which keeps the deep inputs out of failure
        // messages.
        ASSERT_FALSE(filter) << text.substr(0, 40);
        EXPECT_EQ(filter.error().kind, Kind::dataCorrupted) << text.substr(0, 40);
    }
}

// Snapshot equality compares scheduledSessions element by element in order, so the same two
// sessions reversed are unequal. empty() equals a default snapshot, and setting only
// hasCompletedOnboarding makes a snapshot differ from it.
TEST(RecordDecoding, SnapshotsCompareListsInOrder) {
    const ScheduledWebsiteBlockingSession first{.id = "a", .name = "A"};
    const ScheduledWebsiteBlockingSession second{.id = "b", .name = "B"};
    const WebsiteBlockingSnapshot ordered{.scheduledSessions = {first, second}};
    const WebsiteBlockingSnapshot reversed{.scheduledSessions = {second, first}};
    EXPECT_NE(ordered, reversed);
    EXPECT_EQ(ordered, (WebsiteBlockingSnapshot{.scheduledSessions = {first, second}}));
    EXPECT_EQ(WebsiteBlockingSnapshot::empty(), WebsiteBlockingSnapshot{});
    EXPECT_NE(WebsiteBlockingSnapshot::empty(), (WebsiteBlockingSnapshot{.hasCompletedOnboarding = true}));
}

}  // namespace
}  // namespace tidewell
