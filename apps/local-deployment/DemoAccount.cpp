/*
 * Holds the demo account as JSON tables in memory, each with its compact text, and answers named
 * queries from the kept tables. A mutation, web onboarding or a period's end is worked out on an
 * AccountDraft layered over the staged draft. stage compares its edited tables with the staged
 * ones, encodes only those that differ, merges them into the staged draft and returns the queries
 * that read them. writeStaged then writes the whole file, splicing staged texts over kept ones; on
 * success keepStaged moves them into the records, and on failure every staged change is dropped.
 */
#include "DemoAccount.h"

#include "AccountDraft.h"
#include "DemoAccountSeed.h"
#include "DocumentLimits.h"
#include "KeepFailure.h"
#include "MutationArguments.h"
#include "RecordShape.h"
#include "RoutinesValueText.h"
#include "TimeLimits.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingWeekday.h"
#include "deployment/SyncMessages.h"
#include "platform/foundation/FirstOfEach.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/OwnedFile.h"
#include "platform/foundation/RawValue.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <ranges>

namespace tidewell::localdeployment {

namespace {

// fileWith writes it first in the file; decodeStoredAccount refuses any other value and erases it,
// so the kept account holds tables alone.
constexpr int storedVersion = 1;
// Session times are epoch milliseconds, so 25 minutes is 25 × 60,000 = 1,500,000 of them.
constexpr double millisecondsPerMinute = 60'000;

using Mutation =
    std::function<std::expected<void, std::string>(AccountDraft& account, MutationArguments& arguments, double now)>;

// Calls `visit` with the documents whose "_id" is in `ids`, in the order of `ids`.
template <typename Visit>
void forEachNamed(const nlohmann::json& documents, const nlohmann::json& ids, Visit visit) {
    // Each id is found by a linear search; an id matching no document is skipped, and a repeated
    // id visits its document again.
    for (const nlohmann::json& id : ids) {
        auto document = std::ranges::find_if(documents, [&](const nlohmann::json& each) { return each["_id"] == id; });
        if (document != documents.end()) visit(*document);
    }
}

nlohmann::json documentsNamed(const nlohmann::json& documents, const nlohmann::json& ids) {
    nlohmann::json found = nlohmann::json::array();
    forEachNamed(documents, ids, [&](const nlohmann::json& document) { found.push_back(document); });
    return found;
}

nlohmann::json* documentNamed(nlohmann::json& documents, const std::string& id) {
    // The pointer is into `documents` and stays good only while that array is not resized.
    auto document = std::ranges::find_if(documents, [&](const nlohmann::json& each) { return each["_id"] == id; });
    return document == documents.end() ? nullptr : &*document;
}

// A blocklist as the backend returns it: with copies of the filters it selects.
nlohmann::json blocklistValue(const nlohmann::json& account, nlohmann::json blocklist) {
    // Replaces any stored "filters" with copies in the order of "selectedFilters"; a selected id
    // that names no filter yields nothing.
    blocklist["filters"] = documentsNamed(account["filters"], blocklist["selectedFilters"]);
    return blocklist;
}

nlohmann::json blocklistsValue(const nlohmann::json& account) {
    nlohmann::json value = nlohmann::json::array();
    for (const nlohmann::json& blocklist : account["blocklists"]) value.push_back(blocklistValue(account, blocklist));
    return value;
}

nlohmann::json scheduledSessionsValue(const nlohmann::json& account) {
    nlohmann::json value = nlohmann::json::array();
    // Taken by value, so adding "blocklists" to it leaves the account's routine as it was.
    for (nlohmann::json routine : account["scheduledSessions"]) {
        // Each blocklist is copied once into the value: at the limits they
        // are megabytes each, and every routine may name every one.
        nlohmann::json blocklists = nlohmann::json::array();
        forEachNamed(account["blocklists"], routine["blocklistIds"], [&](const nlohmann::json& blocklist) {
            blocklists.push_back(blocklistValue(account, blocklist));
        });
        routine["blocklists"] = std::move(blocklists);
        value.push_back(std::move(routine));
    }
    return value;
}

// The app reads it only to offer updates; build 1 is never newer than a real build.
nlohmann::json releasePolicyValue() {
    // All four are texts, not numbers.
    return {{"latestVersion", "0.1.0"},
            {"latestBuild", "1"},
            {"minimumSupportedBuild", "1"},
            {"updateMessage", "You are running the newest Tidewell."}};
}

// A named read of the account, as the app asks for it by function name.
struct Query {
    // The tables its value is read from: a change to another leaves it as it was.
    std::vector<std::string_view> tables;
    // Builds the value from the kept account each time it is asked.
    std::function<nlohmann::json(const nlohmann::json& account)> value;
    // Its value's text, where writing it from the value would cost more; as
    // the value's `dump()` otherwise.
    std::function<std::string(const nlohmann::json& account)> text = nullptr;
};

const std::map<std::string, Query, std::less<>>& queries() {
    // Keyed by function name; stage matches each entry's tables against those a change encoded to
    // tell which queries changed.
    static const std::map<std::string, Query, std::less<>> table{
        {"focus_sessions:getFocusSession",
         {{"focusSession"}, [](const nlohmann::json& account) { return account["focusSession"]; }}},
        {"user_settings:getCurrentFocusStats",
         {{"focusStats"}, [](const nlohmann::json& account) { return account["focusStats"]; }}},
        {"blocked_lists:getBlocklists", {{"blocklists", "filters"}, blocklistsValue}},
        {"filters:getFilters", {{"filters"}, [](const nlohmann::json& account) { return account["filters"]; }}},
        {"scheduled_sessions:getScheduledSessions",
         {{"scheduledSessions", "blocklists", "filters"},
          scheduledSessionsValue,
          [](const nlohmann::json& account) {
              // routinesValueText builds the text itself, given how to build each blocklist's
              // value.
              return routinesValueText(
                  account, [&](const nlohmann::json& blocklist) { return blocklistValue(account, blocklist); });
          }}},
        {"user_settings:getUserSettings",
         {{"userSettings"}, [](const nlohmann::json& account) { return account["userSettings"]; }}},
        {std::string(DemoAccount::releasePolicyQuery),
         {{}, [](const nlohmann::json&) { return releasePolicyValue(); }}},
    };
    return table;
}

// The session to change, when it is the one of that identifier.
std::expected<nlohmann::json*, std::string> focusSession(AccountDraft& account, const std::string& sessionId) {
    // Read through the draft first; only once the identifier matches is the table copied for
    // editing, so a refusal edits nothing.
    const nlohmann::json& session = account["focusSession"];
    // A session without "_id" gives null here, which never equals a text identifier.
    if (!session.is_object() || session.value("_id", nlohmann::json()) != sessionId) {
        return std::unexpected("No focus session has the identifier \"" + sessionId + "\".");
    }
    return &account.edit("focusSession");
}

std::expected<void, std::string> checkAllNamed(const nlohmann::json& documents, const std::vector<std::string>& ids,
                                               std::string_view kind) {
    // The first unknown id is the one refused; an empty list always passes.
    for (const std::string& id : ids) {
        if (std::ranges::none_of(documents, [&](const nlohmann::json& each) { return each["_id"] == id; })) {
            return std::unexpected("No " + std::string(kind) + " has the identifier \"" + id + "\".");
        }
    }
    return {};
}

std::expected<void, std::string> nonBlank(const std::string& text, std::string_view what) {
    // all_of holds on an empty text, so "" is blank as well as "  ". The cast keeps bytes above
    // 127 from reaching isspace as negative values.
    if (std::ranges::all_of(text, [](unsigned char c) { return std::isspace(c); })) {
        return std::unexpected(std::string(what) + " must not be blank.");
    }
    return {};
}

// A focus period credited to the statistics: from its start until `until`
// or its planned end, whichever came first.
void recordFocusEvent(AccountDraft& account, const nlohmann::json& session, double until) {
    // Only a focus period with a recorded start is credited; a break or an idle session adds
    // nothing.
    if (session["session_state"] != "focus" || !session.contains("period_start_time_epoch")) return;
    double end = until;
    if (session.contains("period_end_time_epoch")) end = std::min(end, session["period_end_time_epoch"].get<double>());
    // With a start of 1,000,000 and an end of 2,500,000, this is 1,500,000 / 60,000 = 25 minutes;
    // an end before the start is clamped to 0.
    const double minutes =
        std::max(0.0, end - session["period_start_time_epoch"].get<double>()) / millisecondsPerMinute;
    // The first credit in a draft copies the statistics table; later ones add to that copy.
    nlohmann::json& stats = account.edit("focusStats");
    // The same minutes go onto each of the three totals.
    for (const char* key : {"dailyMinutes", "weeklyMinutes", "yearlyMinutes"}) {
        stats[key] = stats[key].get<double>() + minutes;
    }
}

void startPeriod(nlohmann::json& session, const char* state, double now, std::optional<double> minutes) {
    session["session_state"] = state;
    session["period_start_time_epoch"] = now;
    // With no minutes the period is open-ended, and any planned end left from an earlier period is
    // removed.
    if (minutes) {
        // For example, now = 0 and 25 minutes gives an end of 1,500,000.
        session["period_end_time_epoch"] = now + *minutes * millisecondsPerMinute;
    } else {
        session.erase("period_end_time_epoch");
    }
}

// What a focus session blocks when it is made, as the backend chooses: the
// account's first blocklist, if it has any yet.
nlohmann::json focusSessionBlocklistIds(const AccountDraft& account) {
    nlohmann::json blocklistIds = nlohmann::json::array();
    // An account with no blocklists yields an empty list, so the session blocks nothing.
    if (!account["blocklists"].empty()) blocklistIds.push_back(account["blocklists"][0]["_id"]);
    return blocklistIds;
}

// The counter lives in its own table, so every new identifier also stages a change to
// "nextIdentifier"; no query reads it.
std::string newIdentifier(AccountDraft& account, std::string_view prefix) {
    nlohmann::json& next = account.edit("nextIdentifier");
    const auto number = next.get<std::int64_t>();
    // A counter of 7 with the prefix "focus_session_" gives "focus_session_7" and leaves 8 for the
    // next one.
    next = number + 1;
    return std::string(prefix) + std::to_string(number);
}

const std::map<std::string, Mutation, std::less<>>& mutations() {
    // Each mutation reads all its arguments, then asks problem() once, and checks the account
    // before it edits, so a refused call leaves the staged draft as it was.
    static const std::map<std::string, Mutation, std::less<>> table{
        {"focus_sessions:createFocusSession",
         [](AccountDraft& account, MutationArguments& arguments, double) -> std::expected<void, std::string> {
             // It reads no argument, but still asks for a problem before editing, as every
             // mutation does.
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             // One session per account: creating again keeps the one there is.
             if (!account["focusSession"].is_null()) return {};
             // newIdentifier and focusSessionBlocklistIds run while the value is being built,
             // before the session table is replaced.
             account.edit("focusSession") = {{"_id", newIdentifier(account, "focus_session_")},
                                             {"session_state", "idle"},
                                             {"timer_mode", "countdown"},
                                             {"blockingEnabled", true},
                                             {"blocklistIds", focusSessionBlocklistIds(account)}};
             return {};
         }},
        {"focus_sessions:updateFocusSessionTimerMode",
         [](AccountDraft& account, MutationArguments& arguments, double) -> std::expected<void, std::string> {
             const std::string sessionId = arguments.text("sessionId");
             const std::string timerMode = arguments.text("timerMode");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             // The mode is kept as the text given, once it is known as a raw value of TimerMode.
             if (!platform::isRawValue<TimerMode>(timerMode)) {
                 return std::unexpected("\"timerMode\" must be \"countdown\" or \"count_up\".");
             }
             auto session = focusSession(account, sessionId);
             if (!session) return std::unexpected(session.error());
             (**session)["timer_mode"] = timerMode;
             return {};
         }},
        {"focus_sessions:startWorkSession",
         [](AccountDraft& account, MutationArguments& arguments, double now) -> std::expected<void, std::string> {
             const std::string sessionId = arguments.text("sessionId");
             const std::optional<double> countUpLimit = arguments.optionalMinutes("countUpLimitMinutes");
             const std::optional<double> duration = arguments.optionalMinutes("countDownDurationMinutes");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             auto session = focusSession(account, sessionId);
             if (!session) return std::unexpected(session.error());
             // A count-up period runs until it is finished or reaches its limit.
             startPeriod(**session, "focus", now, duration ? duration : countUpLimit);
             return {};
         }},
        {"focus_sessions:startBreakSession",
         [](AccountDraft& account, MutationArguments& arguments, double now) -> std::expected<void, std::string> {
             const std::string sessionId = arguments.text("sessionId");
             // Unlike the work period, a break's minutes are required.
             const double duration = arguments.minutes("durationMinutes");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             auto session = focusSession(account, sessionId);
             if (!session) return std::unexpected(session.error());
             startPeriod(**session, "break", now, duration);
             return {};
         }},
        {"focus_sessions:updateFocusSession",
         [](AccountDraft& account, MutationArguments& arguments, double now) -> std::expected<void, std::string> {
             const std::string sessionId = arguments.text("sessionId");
             const std::string state = arguments.text("sessionState");
             // A call that does not say whether to record counts as not recording.
             const bool recordsFocusEvent = arguments.optionalBoolean("recordFocusEvent").value_or(false);
             const std::optional<double> periodEnd = arguments.optionalTime("periodEndTime");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             if (!platform::isRawValue<FocusSessionState>(state)) {
                 return std::unexpected("\"sessionState\" must be \"idle\", \"focus\" or \"break\".");
             }
             auto session = focusSession(account, sessionId);
             if (!session) return std::unexpected(session.error());
             nlohmann::json& document = **session;
             // The end given with a completed focus period is that period's:
             // the focus it records stops there.
             if (recordsFocusEvent) recordFocusEvent(account, document, std::min(now, periodEnd.value_or(now)));
             // Going idle clears both times; moving to another state starts a new period now;
             // staying in the same state keeps its start.
             if (state == "idle") {
                 document.erase("period_start_time_epoch");
                 document.erase("period_end_time_epoch");
             } else if (document["session_state"] != state) {
                 document["period_start_time_epoch"] = now;
                 document.erase("period_end_time_epoch");
             }
             // Set only after the comparison above, which needs the state as it was.
             document["session_state"] = state;
             // A period never ends before it starts: an end already past
             // leaves the new period open, as a break offered but not begun.
             if (periodEnd && document.contains("period_start_time_epoch") &&
                 *periodEnd > document["period_start_time_epoch"].get<double>())
                 document["period_end_time_epoch"] = *periodEnd;
             return {};
         }},
        {"focus_sessions:updateFocusSessionBlocklists",
         [](AccountDraft& account, MutationArguments& arguments, double) -> std::expected<void, std::string> {
             const std::string sessionId = arguments.text("sessionId");
             // distinctTexts is used here, as it is for every id list.
             const std::vector<std::string> blocklistIds = arguments.distinctTexts("blocklistIds");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             // Checked before focusSession, which copies the session table, so an unknown
             // blocklist edits nothing.
             if (auto known = checkAllNamed(account["blocklists"], blocklistIds, "blocklist"); !known) return known;
             auto session = focusSession(account, sessionId);
             if (!session) return std::unexpected(session.error());
             (**session)["blocklistIds"] = blocklistIds;
             return {};
         }},
        {"scheduled_sessions:updateScheduledSession",
         [](AccountDraft& account, MutationArguments& arguments, double) -> std::expected<void, std::string> {
             const std::string routineId = arguments.text("scheduledSessionId");
             // The routine is built whole from the arguments and replaces the stored one entirely,
             // so a stored field not named here is dropped; "type" is kept only when it is given.
             nlohmann::json routine = {
                 {"_id", routineId},
                 {"name", arguments.text("name")},
                 {"activated", arguments.boolean("activated")},
                 {"isPermanent", arguments.boolean("isPermanent")},
                 {"startTimeHour", arguments.wholeNumber("startTimeHour", 23)},
                 {"startTimeMinute", arguments.wholeNumber("startTimeMinute", 59)},
                 {"endTimeHour", arguments.wholeNumber("endTimeHour", 23)},
                 {"endTimeMinute", arguments.wholeNumber("endTimeMinute", 59)},
                 {"repeatOn", arguments.distinctTexts("repeatOn")},
                 {"blocklistIds", arguments.distinctTexts("blocklistIds")},
             };
             const std::optional<std::string> type = arguments.optionalText("type");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             // Each entry is a text, as distinctTexts gave it.
             for (const nlohmann::json& weekday : routine["repeatOn"]) {
                 if (!platform::isRawValue<WebsiteBlockingWeekday>(weekday.get<std::string>())) {
                     return std::unexpected("\"repeatOn\" holds " + weekday.dump() + ", which is no weekday.");
                 }
             }
             if (type) {
                 if (!platform::isRawValue<ScheduledWebsiteBlockingSessionType>(*type)) {
                     return std::unexpected("\"type\" \"" + *type + "\" is no routine type.");
                 }
                 routine["type"] = *type;
             }
             // Copying the routines table here is harmless if a check below refuses: stageMutation
             // then drops the whole draft.
             nlohmann::json* stored = documentNamed(account.edit("scheduledSessions"), routineId);
             if (!stored) return std::unexpected("No routine has the identifier \"" + routineId + "\".");
             // The name is checked only once the routine is known to exist, so an unknown
             // identifier is what gets reported first.
             if (auto named = nonBlank(routine["name"].get<std::string>(), "A routine's name"); !named) return named;
             if (auto known = checkAllNamed(account["blocklists"],
                                            routine["blocklistIds"].get<std::vector<std::string>>(), "blocklist");
                 !known) {
                 return known;
             }
             // The times are whole numbers, stored as the backend stores them.
             for (const char* key : {"startTimeHour", "startTimeMinute", "endTimeHour", "endTimeMinute"}) {
                 // Each is turned into a JSON integer, so it is written as 9 rather than as a
                 // floating value.
                 routine[key] = routine[key].get<std::int64_t>();
             }
             *stored = std::move(routine);
             return {};
         }},
        {"blocked_lists:updateBlocklist",
         [](AccountDraft& account, MutationArguments& arguments, double) -> std::expected<void, std::string> {
             const std::string blocklistId = arguments.text("blocklistId");
             const std::string name = arguments.text("name");
             const std::vector<std::string> urls = arguments.texts("urls");
             const std::vector<std::string> selectedFilters = arguments.distinctTexts("selectedFilters");
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             // As for routines, the blocklists table is copied before the checks; a refusal drops
             // the draft with it.
             nlohmann::json* stored = documentNamed(account.edit("blocklists"), blocklistId);
             if (!stored) return std::unexpected("No blocklist has the identifier \"" + blocklistId + "\".");
             if (auto named = nonBlank(name, "A blocklist's name"); !named) return named;
             // Filters are checked against the draft's table, so filters staged by earlier calls
             // count as known.
             if (auto known = checkAllNamed(account["filters"], selectedFilters, "filter"); !known) return known;
             (*stored)["name"] = name;
             (*stored)["urls"] = urls;
             (*stored)["selectedFilters"] = selectedFilters;
             return {};
         }},
        {"user_settings:ensureOnboardingProvisioned",
         [](AccountDraft&, MutationArguments& arguments, double) -> std::expected<void, std::string> {
             // Accepts the call and changes nothing, so stage finds no table edited and reports no
             // query.
             if (auto problem = arguments.problem()) return std::unexpected(*problem);
             // The account's records are all there from its start; what is
             // left to do is the onboarding on the website.
             return {};
         }},
    };
    return table;
}

// Every read of the record multiplies its copies by the list's length, so a
// file kept with an identifier (or a weekday) repeated is read with each once.
void keepFirstOfEach(nlohmann::json& record, const char* key) {
    // Anything that is not an object holding an array under `key` is left as it is.
    if (!record.is_object() || !record.contains(key) || !record[key].is_array()) return;
    // For example, ["a","b","a"] is kept as its first of each.
    record[key] = platform::firstOfEach(record[key].get<std::vector<nlohmann::json>>());
}

// Parses, checks the object and its version, removes the version, checks each record's shape with
// RecordShape, and only then drops repeated ids from the lists that name others.
std::expected<nlohmann::json, std::string> decodeStoredAccount(std::string_view text) {
    std::optional<nlohmann::json> stored = platform::parseJsonText(text);
    if (!stored || !stored->is_object()) return std::unexpected("not a JSON object");
    // A file without "version" reads as version 0 and is refused, as any other version is.
    if (stored->value("version", 0) != storedVersion) return std::unexpected("not a demo account of this version");
    stored->erase("version");
    if (auto problem = RecordShape::problemIn(*stored))
        return std::unexpected("a demo account with a malformed record: " + *problem);
    // RecordShape has already checked these tables before they are walked here.
    for (nlohmann::json& blocklist : (*stored)["blocklists"]) keepFirstOfEach(blocklist, "selectedFilters");
    for (nlohmann::json& routine : (*stored)["scheduledSessions"]) {
        keepFirstOfEach(routine, "blocklistIds");
        keepFirstOfEach(routine, "repeatOn");
    }
    keepFirstOfEach((*stored)["focusSession"], "blocklistIds");
    return std::move(*stored);
}

// A table's compact text, or why one of its documents goes over a limit.
std::expected<std::string, std::string> encodeTable(std::string_view name, const nlohmann::json& value) {
    // A table that RecordShape does not list is dumped as it is, with no limit checked.
    const std::optional<RecordShape::DocumentTable> table = RecordShape::documentTable(name);
    if (!table) return value.dump();
    // A table of one document is checked and encoded as a whole.
    if (!table->holdsMany) return DocumentLimits::encode(value, RecordShape::nameOf(*table, value));
    std::string text = "[";
    for (const nlohmann::json& document : value) {
        auto encoded = DocumentLimits::encode(document, RecordShape::nameOf(*table, document));
        if (!encoded) return encoded;
        // Anything past the opening bracket means a document came before, so two documents give
        // "[A,B]".
        if (text.size() > 1) text += ',';
        text += *encoded;
    }
    // An empty table gives "[]".
    return text + "]";
}

double epochMilliseconds(std::chrono::system_clock::time_point time) {
    // Kept as a double, the unit the session times are stored in.
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

template <typename Table>
std::vector<std::string> namesIn(const Table& table) {
    // The names come out sorted, as std::map orders its keys.
    auto keys = std::views::keys(table);
    return std::vector<std::string>(keys.begin(), keys.end());
}

}  // namespace

// The kept account and its encoded tables, always built together, so every table of the account
// has a text.
struct DemoAccount::Records {
    nlohmann::json account;
    // Each table's compact text as last kept, so that keeping a change
    // encodes only the tables it changed; shared with writes under way.
    EncodedTables encoded;

    // The records of `account`, or why one of its documents goes over a limit.
    static std::expected<Records, std::string> of(nlohmann::json account) {
        Records records;
        // One table over a limit fails the whole account, with no partial records left behind.
        for (const auto& [table, value] : account.items()) {
            auto text = encodeTable(table, value);
            if (!text) return std::unexpected(std::move(text.error()));
            // Held shared so that an AccountFileText taken for writing keeps using the text after
            // a later keep replaces it.
            records.encoded.emplace(table, std::make_shared<const std::string>(std::move(*text)));
        }
        records.account = std::move(account);
        return records;
    }
};

const std::vector<std::string>& DemoAccount::queryNames() {
    static const std::vector<std::string> names = namesIn(queries());
    return names;
}

const std::vector<std::string>& DemoAccount::mutationNames() {
    static const std::vector<std::string> names = namesIn(mutations());
    return names;
}

DemoAccount::DemoAccount(std::filesystem::path dataFile, const platform::Clock& clock, platform::Logger logger)
    : dataFile_(std::move(dataFile)),
      clock_(clock),
      logger_(std::move(logger)) {}

DemoAccount::~DemoAccount() = default;

std::unique_ptr<DemoAccount> DemoAccount::open(std::filesystem::path dataFile, const platform::Clock& clock,
                                               platform::Logger logger) {
    // Built before reading, since the read logs through its logger.
    std::unique_ptr<DemoAccount> demo(new DemoAccount(std::move(dataFile), clock, std::move(logger)));
    // A file beyond a limit is set aside as an unreadable one is: cut to fit,
    // it would lose what the user kept; read whole, it would cost every read.
    const auto decode = [](std::string_view text) -> std::expected<Records, std::string> {
        auto account = decodeStoredAccount(text);
        if (!account) return std::unexpected(std::move(account.error()));
        auto records = Records::of(std::move(*account));
        if (!records) return std::unexpected("beyond a real deployment's limits: " + records.error());
        return records;
    };
    platform::OwnedFileContents<Records> stored =
        platform::OwnedFile(demo->dataFile_).readKeepingUnreadable<Records>(decode, clock.now(), demo->logger_);
    if (stored.writeBlocker) {
        demo->mayWrite_ = false;
        demo->logger_.error("The demo account runs in memory only: {}",
                            platform::Public{stored.writeBlocker->description});
    }
    // With no readable records the seed is used in their place.
    const bool seeded = !stored.value;
    // value() assumes the seed is within the limits; a seed beyond them would throw here.
    demo->setKept(seeded ? Records::of(demoAccountSeed()).value() : std::move(*stored.value));
    if (seeded && demo->mayWrite_) {
        // An empty set of changes writes every kept text, so a seeded account exists on disk from
        // the start.
        if (auto written = demo->fileWith({}).write(); !written)
            demo->logger_.error("Could not keep the demo account: {}", platform::Public{written.error().description});
    }
    return demo;
}

std::unique_ptr<DemoAccount> DemoAccount::startNew(const platform::Clock& clock, platform::Logger logger) {
    // An empty path that is never written, since mayWrite_ is false.
    std::unique_ptr<DemoAccount> demo(new DemoAccount({}, clock, std::move(logger)));
    demo->mayWrite_ = false;
    // The prefix is handed to onboardedBlocklists and onboardedRoutines when web onboarding runs.
    demo->idPrefix_ = "new_user_";
    demo->setKept(Records::of(newAccountSeed()).value());
    return demo;
}

void DemoAccount::setKept(Records records) {
    // forgetStaged must follow, since the staged draft reads through the account being replaced.
    records_ = std::make_unique<Records>(std::move(records));
    forgetStaged();
}

std::optional<nlohmann::json> DemoAccount::queryValue(std::string_view functionName) const {
    auto query = queries().find(functionName);
    if (query == queries().end()) return std::nullopt;
    // Answers from the kept account, never from staged changes.
    return query->second.value(records_->account);
}

std::optional<std::string> DemoAccount::queryText(std::string_view functionName) const {
    auto query = queries().find(functionName);
    if (query == queries().end()) return std::nullopt;
    const nlohmann::json& account = records_->account;
    // When a query has a text function it is used in place of dumping the value.
    return query->second.text ? query->second.text(account) : query->second.value(account).dump();
}

std::expected<std::vector<std::string>, std::string> DemoAccount::runMutation(std::string_view functionName,
                                                                              const nlohmann::json& arguments) {
    // Changes staged by earlier calls and not yet written are written along with this one.
    auto changed = stageMutation(functionName, arguments);
    if (!changed) return changed;
    if (auto written = writeStaged(); !written) return std::unexpected(std::move(written.error()));
    return changed;
}

std::expected<std::vector<std::string>, std::string> DemoAccount::stageMutation(std::string_view functionName,
                                                                                const nlohmann::json& arguments) {
    auto mutation = mutations().find(functionName);
    if (mutation == mutations().end()) {
        return std::unexpected(deployment::unknown_function(functionName));
    }
    // Layered over the staged draft, so this mutation sees earlier staged changes; on refusal
    // `changed` is dropped and the staged draft is untouched.
    AccountDraft changed = AccountDraft::after(*staged_);
    MutationArguments reader(arguments);
    // The clock's now, converted to epoch milliseconds, is the time every session field is set
    // from.
    if (auto applied = mutation->second(changed, reader, epochMilliseconds(clock_.now())); !applied) {
        return std::unexpected(std::move(applied.error()));
    }
    return stage(std::move(changed));
}

std::vector<std::string> DemoAccount::stageWebOnboarding() {
    AccountDraft changed = AccountDraft::after(*staged_);
    // Each table is filled only when it is empty, so onboarding again keeps what the user has
    // made.
    if (changed["blocklists"].empty()) changed.edit("blocklists") = onboardedBlocklists(idPrefix_);
    if (changed["scheduledSessions"].empty()) changed.edit("scheduledSessions") = onboardedRoutines(idPrefix_);
    // A session made before setup blocks nothing; setup gives it the blocklist
    // it would have been made with.
    const nlohmann::json& session = changed["focusSession"];
    // A session with no "blocklistIds" at all counts as empty too.
    if (session.is_object() && session.value("blocklistIds", nlohmann::json::array()).empty())
        changed.edit("focusSession")["blocklistIds"] = focusSessionBlocklistIds(changed);
    nlohmann::json& settings = changed.edit("userSettings");
    settings["accountSetupStatus"] = "complete";
    settings["hasCompletedOnboarding"] = true;
    // The seed's records are well within the limits.
    return stage(std::move(changed)).value_or(std::vector<std::string>{});
}

std::optional<platform::Clock::TimePoint> DemoAccount::nextPeriodEnd() const {
    // Reads the kept session, not the staged one.
    const nlohmann::json& session = records_->account["focusSession"];
    // A session without "session_state" counts as idle.
    if (!session.is_object() || session.value("session_state", "idle") == "idle" ||
        !session.contains("period_end_time_epoch"))
        return std::nullopt;
    return TimeLimits::timePoint(session["period_end_time_epoch"].get<double>());
}

std::vector<std::string> DemoAccount::stageMoveOnEndedPeriod() {
    const double now = epochMilliseconds(clock_.now());
    AccountDraft changed = AccountDraft::after(*staged_);
    const nlohmann::json& running = changed["focusSession"];
    // An open-ended period never moves on by itself.
    if (!running.is_object() || !running.contains("period_end_time_epoch")) return {};
    const double end = running["period_end_time_epoch"].get<double>();
    // A period ending exactly now counts as ended.
    if (end > now) return {};
    nlohmann::json& session = changed.edit("focusSession");
    // The break starts at the focus period's end, not now: an end of 1,500,000 reached at
    // 1,600,000 starts the break at 1,500,000.
    if (session["session_state"] == "focus") {
        // A focus period that ran its course counts in full, and its break is offered.
        recordFocusEvent(changed, session, end);
        session["session_state"] = "break";
        session["period_start_time_epoch"] = end;
        session.erase("period_end_time_epoch");
    } else if (session["session_state"] == "break") {
        session["session_state"] = "idle";
        session.erase("period_start_time_epoch");
        session.erase("period_end_time_epoch");
    }
    // It changes a few numbers of small documents: within the limits.
    return stage(std::move(changed)).value_or(std::vector<std::string>{});
}

// Every changed table is encoded before any is merged, so a table over a limit refuses the whole
// change and the staged draft stays as it was.
std::expected<std::vector<std::string>, std::string> DemoAccount::stage(AccountDraft changed) {
    EncodedTables encoded;
    for (const auto& [table, value] : changed.edited()) {
        // A table copied but left equal to its staged value is skipped, so writing back the same
        // value stages nothing.
        if (value == (*staged_)[table]) continue;
        auto text = encodeTable(table, value);
        if (!text) return std::unexpected(text.error() + ".");
        encoded.emplace(table, std::make_shared<const std::string>(std::move(*text)));
    }
    // An empty result means no query's value changed.
    if (encoded.empty()) return {};
    std::vector<std::string> changedQueries;
    // A query is listed when any table it reads was changed; a query that reads no table never is.
    for (const auto& [name, query] : queries()) {
        if (std::ranges::any_of(query.tables, [&](std::string_view table) { return encoded.contains(table); }))
            changedQueries.push_back(name);
    }
    for (auto& [table, text] : encoded) {
        // Moved out of the draft, which is dropped when this returns; the draft's tables and the
        // encoded texts are added under the same names together.
        staged_->edited().insert_or_assign(table, std::move(changed.edited().find(table)->second));
        stagedEncoded_.insert_or_assign(table, std::move(text));
    }
    return changedQueries;
}

bool DemoAccount::hasStaged() const {
    // A table is staged exactly when it has a staged text, since stage adds both at once.
    return !stagedEncoded_.empty();
}

std::optional<AccountFileText> DemoAccount::stagedFile() const {
    // For a memory-only account, or when nothing is staged, there is no file; writeStaged then
    // keeps the staged changes without writing.
    if (!mayWrite_ || !hasStaged()) return std::nullopt;
    return fileWith(stagedEncoded_);
}

void DemoAccount::keepStaged() {
    for (auto& [table, text] : stagedEncoded_) {
        // at() finds each table, since stage put it into the draft under the same name as its
        // text.
        records_->account[table] = std::move(staged_->edited().at(table));
        records_->encoded[table] = std::move(text);
    }
    forgetStaged();
}

void DemoAccount::dropStaged(const platform::StorageError& why) {
    logger_.error("Could not keep the demo account: {}", platform::Public{why.description});
    // Every staged change goes, including those of earlier calls written with this one.
    forgetStaged();
}

void DemoAccount::forgetStaged() {
    // A fresh draft over the kept account, with nothing edited.
    staged_ = std::make_unique<AccountDraft>(records_->account);
    stagedEncoded_.clear();
}

std::expected<void, std::string> DemoAccount::writeStaged() {
    if (auto file = stagedFile()) {
        if (auto written = file->write(); !written) {
            // The records keep their last written state; the caller is told why through
            // keepFailureMessage.
            dropStaged(written.error());
            return std::unexpected(keepFailureMessage(written.error()));
        }
    }
    // Reached also when there was no file to write.
    keepStaged();
    return {};
}

AccountFileText DemoAccount::fileWith(const EncodedTables& changed) const {
    // Compact, and spliced from each table's kept text, so that a change
    // costs the encoding of what it changed and the write of the file.
    AccountFileText file(dataFile_);
    // "{{" is fmt's escape for "{", so this begins {"version":1.
    file.append(fmt::format("{{\"version\":{}", storedVersion));
    // Walks every kept table in name order; a staged text replaces its table's kept one.
    for (const auto& [table, kept] : records_->encoded) {
        const auto staged = changed.find(table);
        // Dumping the name as JSON quotes and escapes it, as in ,"filters":
        file.append(fmt::format(",{}:", nlohmann::json(table).dump()));
        // The shared text is appended as it is, with no copy.
        file.append(staged != changed.end() ? staged->second : kept);
    }
    // Closes the object, so the file reads as {"version":1,"<table>":...}.
    file.append(std::string("}"));
    return file;
}

}  // namespace tidewell::localdeployment
