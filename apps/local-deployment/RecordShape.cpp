/*
 * Checks a whole demo account, parsed from JSON, against a fixed list of expected shapes, one
 * entry per table with the kind of each field. problemIn walks the tables in the listed order and
 * then checks nextIdentifier, returning the first problem as a sentence that names the document
 * and the field. tableProblem handles lists of documents and single documents, fieldsProblem
 * checks each listed field, and kindProblem tests one value against its kind. documentTable and
 * nameOf give other code the same entries and the same naming.
 */
#include "RecordShape.h"

#include "TimeLimits.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingWeekday.h"
#include "platform/foundation/RawValue.h"
#include "platform/foundation/TerminalText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tidewell::localdeployment {

namespace {

// The last four kinds accept only a raw value of an app enumeration, tested through
// platform::isRawValue.
enum class FieldKind {
    text,
    boolean,
    finiteNumber,
    wholeNumber,
    time,
    texts,
    sessionState,
    timerMode,
    routineType,
    weekdays
};

struct FieldShape {
    std::string_view key;
    FieldKind kind;
    // An absent optional field passes; a present one must still be of its kind.
    bool required = false;
};

// The fields of each document of a table; others it may hold go unread.
struct TableShape {
    std::string_view table;
    RecordShape::DocumentTable documents;
    std::vector<FieldShape> fields;
};

// As the deployment writes them and the app's decoders read them: what either
// needs is required, what both do without is optional.
const std::vector<TableShape>& tableShapes() {
    using enum FieldKind;
    // The list is built once, on the first call. Tables and fields are checked in this order, so a
    // routine lacking both "name" and "repeatOn" is reported for "name".
    static const std::vector<TableShape> shapes{
        {"filters", {true, "filter"}, {{"_id", text, true}, {"name", text}, {"category", text}, {"urls", texts}}},
        {"blocklists",
         {true, "blocklist"},
         {{"_id", text, true}, {"name", text}, {"urls", texts}, {"selectedFilters", texts}}},
        {"scheduledSessions",
         {true, "routine"},
         {{"_id", text, true},
          {"name", text, true},
          {"type", routineType},
          {"activated", boolean},
          {"isPermanent", boolean},
          {"startTimeHour", wholeNumber, true},
          {"startTimeMinute", wholeNumber, true},
          {"endTimeHour", wholeNumber, true},
          {"endTimeMinute", wholeNumber, true},
          {"repeatOn", weekdays, true},
          {"blocklistIds", texts, true}}},
        {"focusSession",
         {false, "focus session"},
         {{"_id", text, true},
          {"session_state", sessionState, true},
          {"timer_mode", timerMode},
          {"blockingEnabled", boolean},
          {"blocklistIds", texts},
          {"period_start_time_epoch", time},
          {"period_end_time_epoch", time}}},
        {"userSettings",
         {false, "user settings"},
         {{"timezone", text},
          {"accountSetupStatus", text},
          {"hasCompletedOnboarding", boolean},
          {"hasSkippedOnboarding", boolean}}},
        {"focusStats",
         {false, "focus statistics"},
         {{"dailyMinutes", finiteNumber, true},
          {"weeklyMinutes", finiteNumber, true},
          {"yearlyMinutes", finiteNumber, true},
          {"timezone", text, true}}},
    };
    return shapes;
}

template <platform::RawValueEnumeration E>
bool isRawValueText(const nlohmann::json& value) {
    // A non-string fails before isRawValue is asked.
    return value.is_string() && platform::isRawValue<E>(value.get_ref<const std::string&>());
}

bool isListOf(const nlohmann::json& value, bool (*each)(const nlohmann::json&)) {
    // all_of holds on an empty array, so an empty list passes.
    return value.is_array() && std::ranges::all_of(value, each);
}

bool isText(const nlohmann::json& value) {
    return value.is_string();
}

// Why `value`, at `field`, is not of `kind`, if it is not.
std::optional<std::string> kindProblem(const std::string& field, FieldKind kind, const nlohmann::json& value) {
    // The sentence is built only when the test fails: a text value under "activated" gives
    // "activated" must be a boolean.
    const auto must = [&](bool holds, std::string_view what) -> std::optional<std::string> {
        if (holds) return std::nullopt;
        return fmt::format("{} must be {}", field, what);
    };
    switch (kind) {
        case FieldKind::text:
            return must(value.is_string(), "a string");
        case FieldKind::boolean:
            return must(value.is_boolean(), "a boolean");
        case FieldKind::finiteNumber:
            return must(value.is_number() && std::isfinite(value.get<double>()), "a finite number");
        case FieldKind::wholeNumber:
            // Only numbers that parsed as JSON integers pass: 9 does, while 9.0 is held as a float
            // and fails.
            return must(value.is_number_integer(), "a whole number");
        case FieldKind::time:
            // TimeLimits words its own message for a time the account cannot keep.
            return TimeLimits::problem(field, value);
        case FieldKind::texts:
            return must(isListOf(value, isText), "a list of strings");
        case FieldKind::sessionState:
            return must(isRawValueText<FocusSessionState>(value), "\"idle\", \"focus\" or \"break\"");
        case FieldKind::timerMode:
            return must(isRawValueText<TimerMode>(value), "\"countdown\" or \"count_up\"");
        case FieldKind::routineType:
            return must(isRawValueText<ScheduledWebsiteBlockingSessionType>(value), "a routine type");
        case FieldKind::weekdays:
            return must(isListOf(value, isRawValueText<WebsiteBlockingWeekday>), "a list of weekdays");
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::optional<std::string> fieldsProblem(const TableShape& shape, const nlohmann::json& document) {
    // Members not in the list are never looked at, and the first failing field in list order is
    // the one returned.
    for (const FieldShape& field : shape.fields) {
        const std::string key(field.key);
        // The keys are literals from the shape list, so plain quotes are used; identifiers taken
        // from a file go through quotedForTerminal in nameOf.
        const std::string shown = fmt::format("\"{}\"", key);
        const auto value = document.find(key);
        if (value == document.end()) {
            if (field.required) return fmt::format("{} is missing", shown);
        } else if (auto problem = kindProblem(shown, field.kind, *value)) {
            return problem;
        }
    }
    return std::nullopt;
}

// Why `document`, named `name`, is not of the table's shape, if it is not.
std::optional<std::string> documentProblem(const TableShape& shape, const nlohmann::json& document,
                                           const std::string& name) {
    // This catches a document that is a string, a number, an array or null.
    if (!document.is_object()) return fmt::format("{} is no object", name);
    if (auto problem = fieldsProblem(shape, document)) return fmt::format("in {}, {}", name, *problem);
    return std::nullopt;
}

std::optional<std::string> tableProblem(const TableShape& shape, const nlohmann::json& account) {
    const auto table = account.find(std::string(shape.table));
    if (table == account.end()) return fmt::format("\"{}\" is missing", shape.table);
    // A single-document table is checked as one object and named without an identifier, as in "the
    // user settings".
    if (!shape.documents.holdsMany) {
        // An account has no focus session until the app makes one.
        if (shape.table == "focusSession" && table->is_null()) return std::nullopt;
        return documentProblem(shape, *table, RecordShape::nameOf(shape.documents, *table));
    }
    if (!table->is_array()) return fmt::format("\"{}\" must be a list", shape.table);
    for (std::size_t index = 0; index < table->size(); ++index) {
        const nlohmann::json& document = (*table)[index];
        // Only a string "_id" names a document; otherwise its index does, so a third filter
        // without one is "the filter at index 2".
        const bool named = document.is_object() && document.contains("_id") && document["_id"].is_string();
        const std::string name = named ? RecordShape::nameOf(shape.documents, document)
                                       : fmt::format("the {} at index {}", shape.documents.documentName, index);
        if (auto problem = documentProblem(shape, document, name)) return problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<RecordShape::DocumentTable> RecordShape::documentTable(std::string_view table) {
    const auto shape = std::ranges::find(tableShapes(), table, &TableShape::table);
    // A linear search over the six listed tables; any other name, such as "nextIdentifier", gives
    // nothing.
    if (shape == tableShapes().end()) return std::nullopt;
    return shape->documents;
}

std::string RecordShape::nameOf(const DocumentTable& table, const nlohmann::json& document) {
    // Single-document tables are named by their document name alone, as in "the focus session".
    if (!table.holdsMany) return fmt::format("the {}", table.documentName);
    const auto id = document.is_object() ? document.find("_id") : document.end();
    // Without a string "_id", the identifier part is quotedForTerminal of an empty string.
    const bool named = id != document.end() && id->is_string();
    return fmt::format("the {} {}", table.documentName,
                       platform::quotedForTerminal(named ? id->get_ref<const std::string&>() : std::string()));
}

std::optional<std::string> RecordShape::problemIn(const nlohmann::json& account) {
    for (const TableShape& shape : tableShapes()) {
        // An account that is not an object finds no table, so it is reported as "filters" is
        // missing.
        if (auto problem = tableProblem(shape, account)) return problem;
    }
    const auto next = account.find("nextIdentifier");
    // nlohmann::json parses non-negative integers as unsigned, so 0 and 42 pass, while -1, 1.5 and
    // any string fail.
    if (next == account.end() || !next->is_number_unsigned())
        return "\"nextIdentifier\" must be a whole number of 0 or more";
    return std::nullopt;
}

}  // namespace tidewell::localdeployment
