#pragma once

#include "AccountFileText.h"
#include "platform/async/Clock.h"
#include "platform/logging/Logger.h"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::localdeployment {

class AccountDraft;

// The account a newcomer's demo runs against: the records the app's live
// queries read, changed by the app's mutations as the real backend would, and
// kept in a file so that a restart finds the demo where it was left.
class DemoAccount final {
public:
    // The live queries served, and the mutations run, by backend function name.
    static const std::vector<std::string>& queryNames();
    static const std::vector<std::string>& mutationNames();
    // The one that anyone may read, without signing in.
    static constexpr std::string_view releasePolicyQuery = "downloads:getMacReleasePolicy";

    // Reloads the account kept at `dataFile`, or seeds a new one there. A file
    // that cannot be read, or holds a document beyond a real deployment's
    // limits, is set aside and a seeded account takes its place; if it cannot
    // even be set aside, the account runs in memory only.
    static std::unique_ptr<DemoAccount> open(std::filesystem::path dataFile, const platform::Clock& clock,
                                             platform::Logger logger);
    // A new user's account, still to be set up; kept in memory only, so
    // that every run walks its setup again.
    static std::unique_ptr<DemoAccount> startNew(const platform::Clock& clock, platform::Logger logger);
    ~DemoAccount();
    DemoAccount(const DemoAccount&) = delete;
    DemoAccount& operator=(const DemoAccount&) = delete;

    // The query's current value; none for a function that is no query here.
    std::optional<nlohmann::json> queryValue(std::string_view functionName) const;
    // The same as JSON text, as `dump()` writes it, and at less cost for a large value.
    std::optional<std::string> queryText(std::string_view functionName) const;

    // Runs a mutation and keeps its change on disk; returns the queries that
    // read a table it changed (their values may have changed; the others'
    // have not), or why it refused (an unknown function, a missing, extra or
    // malformed argument, an identifier that names nothing, a document it
    // would take over a real deployment's limits) or could not keep the
    // change. A mutation that fails changes nothing.
    std::expected<std::vector<std::string>, std::string> runMutation(std::string_view functionName,
                                                                     const nlohmann::json& arguments);

    // Changes are staged, each on top of those staged before it, and then
    // kept or dropped together: queries read only what is kept. Each returns
    // the queries that read a table it changed, or why it refused; a refused
    // one stages nothing.
    std::expected<std::vector<std::string>, std::string> stageMutation(std::string_view functionName,
                                                                       const nlohmann::json& arguments);
    // What finishing the onboarding on the website does: the account gets
    // its blocklists and routines (unless it has some) and its setup is
    // complete.
    std::vector<std::string> stageWebOnboarding();
    // What the backend does when the session's period reaches its end: a
    // focus period is recorded and its break offered, a break period ends in
    // idle. Stages nothing before the end.
    std::vector<std::string> stageMoveOnEndedPeriod();
    // When the kept running period ends, if one is running with an end.
    std::optional<platform::Clock::TimePoint> nextPeriodEnd() const;

    bool hasStaged() const;
    // The file as it is once the staged changes are kept; none when nothing
    // is staged or the account is kept in memory only.
    std::optional<AccountFileText> stagedFile() const;
    // The staged file was written: the staged changes are kept.
    void keepStaged();
    // The staged file could not be written, for `why`: the account is as
    // last kept, and the log says why.
    void dropStaged(const platform::StorageError& why);
    // Writes the staged file here and now, then keeps the staged changes, or
    // drops them and says why in the user's words.
    std::expected<void, std::string> writeStaged();

private:
    struct Records;
    using EncodedTables = std::map<std::string, std::shared_ptr<const std::string>, std::less<>>;
    DemoAccount(std::filesystem::path dataFile, const platform::Clock& clock, platform::Logger logger);
    void setKept(Records records);
    void forgetStaged();
    // Stages the tables `changed` edited, if they keep to the limits.
    std::expected<std::vector<std::string>, std::string> stage(AccountDraft changed);
    // The file of the kept records with the `changed` tables in their place.
    AccountFileText fileWith(const EncodedTables& changed) const;

    std::filesystem::path dataFile_;
    const platform::Clock& clock_;
    platform::Logger logger_;
    std::unique_ptr<Records> records_;
    // Over the kept records.
    std::unique_ptr<AccountDraft> staged_;
    EncodedTables stagedEncoded_;
    bool mayWrite_ = true;
    // Begins the identifiers of the records setup gives the account.
    std::string idPrefix_;
};

}  // namespace tidewell::localdeployment
