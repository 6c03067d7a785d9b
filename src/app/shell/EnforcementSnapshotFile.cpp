/*
 * Saves and loads the enforcement snapshot as JSON text. The constructor reads the file once; if
 * the read reports a write blocker, every later write is refused. `keep` and `forget` change what
 * is kept and call `store`, which writes the encoded pieces, or removes the file when nothing is
 * kept. A failed write marks the file stale until a later `keep` or `retry` succeeds. Encoding
 * writes the three record arrays one record at a time, then the remaining scalar members.
 */
#include "app/shell/EnforcementSnapshotFile.h"

#include "platform/foundation/JsonDecoder.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>
#include <vector>

namespace tidewell::app {

namespace {

// The backend's texts are UTF-8 already; a stray byte must not lose the whole file.
std::string text(const nlohmann::json& value) {
    // Compact output with no indentation; non-ASCII text is left as UTF-8 rather than escaped, and
    // invalid bytes become replacement characters instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A member holding the records as an array, written a record at a time: a
// tree of the whole snapshot would take several times the file's size.
template <class Record>
void appendArray(std::vector<std::string>& pieces, std::string_view key, const std::vector<Record>& records) {
    // The key goes through `text` too, so it is quoted and escaped like any JSON string.
    pieces.push_back(text(key) + ":[");
    for (const Record& record : records) {
        // A comma goes before every record but the first; comparing addresses works because
        // `record` refers into `records` itself.
        if (&record != &records.front()) pieces.emplace_back(",");
        pieces.push_back(text(record.toJson()));
    }
    // The trailing comma is always right: the scalar members always follow, and they never start
    // with a comma.
    pieces.emplace_back("],");
}

// The file's text, in pieces to be written one after another.
std::vector<std::string> encode(const EnforcementSnapshot& snapshot) {
    const WebsiteBlockingSnapshot& routines = snapshot.routines;
    // An absent session is written as null. The object always has at least these three members, so
    // the closing piece always starts with a member.
    nlohmann::json object{
        {"focusSession", snapshot.focusSession ? snapshot.focusSession->toJson() : nlohmann::json()},
        {"hasCompletedOnboarding", routines.hasCompletedOnboarding},
        {"hasSkippedOnboarding", routines.hasSkippedOnboarding},
    };
    // Absent optional values are left out, and `fromJsonObject` reads them back as optional.
    if (snapshot.subject) object["subject"] = *snapshot.subject;
    if (routines.timezone) object["timezone"] = *routines.timezone;
    if (routines.accountSetupStatus) object["accountSetupStatus"] = *routines.accountSetupStatus;
    std::vector<std::string> pieces{"{"};
    appendArray(pieces, "blocklists", routines.blocklists);
    appendArray(pieces, "filters", routines.filters);
    appendArray(pieces, "scheduledSessions", routines.scheduledSessions);
    // The other members, without the object's own opening brace.
    pieces.push_back(text(object).substr(1));
    return pieces;
}

// Hands the read a plain error text instead of the decoder's error type.
std::expected<EnforcementSnapshot, std::string> decode(std::string_view text) {
    auto decoded = platform::decodeJsonText<EnforcementSnapshot>(text);
    if (!decoded) return std::unexpected(decoded.error().description());
    return std::move(*decoded);
}

}  // namespace

// A missing required member, such as `blocklists`, fails the whole decode.
EnforcementSnapshot EnforcementSnapshot::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .subject = object.optional<std::string>("subject"),
        .focusSession = object.optional<FocusSession>("focusSession"),
        .routines =
            {
                .blocklists = object.required<std::vector<WebsiteBlocklist>>("blocklists"),
                .filters = object.required<std::vector<WebsiteFilter>>("filters"),
                .scheduledSessions = object.required<std::vector<ScheduledWebsiteBlockingSession>>("scheduledSessions"),
                .timezone = object.optional<std::string>("timezone"),
                .accountSetupStatus = object.optional<std::string>("accountSetupStatus"),
                .hasCompletedOnboarding = object.required<bool>("hasCompletedOnboarding"),
                .hasSkippedOnboarding = object.required<bool>("hasSkippedOnboarding"),
            },
    };
}

std::optional<std::filesystem::path> EnforcementSnapshotFile::defaultFileURL(
    const platform::StandardDirectories& directories) {
    const auto folder = directories.applicationSupport();
    if (!folder) return std::nullopt;
    return *folder / "Tidewell" / "EnforcementSnapshot.json";
}

EnforcementSnapshotFile::EnforcementSnapshotFile(std::filesystem::path file, std::chrono::system_clock::time_point now,
                                                 platform::Logger logger)
    : file_(std::move(file)),
      logger_(std::move(logger)) {
    // A file that cannot be read leaves nothing kept. A write blocker makes this instance
    // read-only for its lifetime.
    auto contents = file_.readKeepingUnreadable<EnforcementSnapshot>(decode, now, logger_);
    kept_ = std::move(contents.value);
    mayWrite_ = !contents.writeBlocker;
}

bool EnforcementSnapshotFile::keep(EnforcementSnapshot snapshot) {
    // An unchanged snapshot costs no write, but a stale file still gets another attempt.
    if (kept_ == snapshot) {
        retry();
        return false;
    }
    kept_ = std::move(snapshot);
    store();
    return true;
}

// This runs even when nothing was kept, so any file left on disk is removed.
void EnforcementSnapshotFile::forget() {
    kept_.reset();
    store();
}

void EnforcementSnapshotFile::retry() {
    if (stale_) store();
}

void EnforcementSnapshotFile::store() {
    // A read-only instance never touches the disk, and `stale_` stays false, so `retry` does
    // nothing either.
    if (!mayWrite_) return;
    const auto stored = kept_ ? file_.write(encode(*kept_)) : file_.remove();
    // One line per failing spell, not one per retry.
    if (!stored) {
        // `exchange` returns the old flag, so only the first failure after a success is logged.
        if (!std::exchange(stale_, true))
            logger_.error("Could not {} the enforcement snapshot: {}; trying again on the next change or tick",
                          platform::Public{kept_ ? "keep" : "remove"}, platform::Public{stored.error().description});
        return;
    }
    // Only a success that ends a failing spell is logged.
    if (std::exchange(stale_, false)) logger_.notice("The enforcement snapshot is on disk again");
}

}  // namespace tidewell::app
