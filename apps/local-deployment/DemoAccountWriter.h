#pragma once

#include "AccountFileText.h"
#include "platform/foundation/StorageError.h"
#include "platform/logging/Logger.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::localdeployment {

class DemoAccount;

// Runs the changes to a demo account one after another and answers each only
// once it is on disk. Changes that come while a write is under way share the
// next write, and are answered together, in the order they came, once it is
// done; a write that fails fails every change it carried and leaves the
// account as last kept. Runs on one thread; the file is written wherever
// `writeFile` writes it, and its answer must come back to that thread.
class DemoAccountWriter final : public std::enable_shared_from_this<DemoAccountWriter> {
public:
    // The queries a change changed, or why it failed.
    using Outcome = std::expected<std::vector<std::string>, std::string>;
    // Stages one change on the account.
    using Change = std::function<Outcome(DemoAccount&)>;
    using Done = std::function<void(Outcome)>;
    using Written = std::function<void(std::expected<void, platform::StorageError>)>;
    using FileWrite = std::function<void(AccountFileText file, Written written)>;

    static std::shared_ptr<DemoAccountWriter> create(DemoAccount& account, FileWrite writeFile) {
        return std::shared_ptr<DemoAccountWriter>(new DemoAccountWriter(account, std::move(writeFile)));
    }

    // Runs `change` after those submitted before it, and calls `done` once
    // it is kept or has failed. The queries that the changes written together
    // changed come with the first of them that succeeded, read from the
    // account as they left it; the others come with none, as their values
    // are those already given.
    void submit(Change change, Done done);

private:
    struct Staged {
        Done done;
        Outcome outcome;
    };

    DemoAccountWriter(DemoAccount& account, FileWrite writeFile)
        : account_(account),
          writeFile_(std::move(writeFile)) {}

    void runWaiting();
    // A change that throws, as on a record the account cannot read, fails
    // alone: its draft is dropped and the changes after it go on.
    Outcome staged(const Change& change);
    void finish(std::vector<Staged> batch, const std::expected<void, platform::StorageError>& written);
    static void answer(std::vector<Staged> batch);

    DemoAccount& account_;
    FileWrite writeFile_;
    std::vector<std::pair<Change, Done>> waiting_;
    // A write under way, or answers being given: what comes now waits.
    bool busy_ = false;
    platform::Logger logger_{std::string(platform::tidewellLogSubsystem), "DemoAccountWriter"};
};

}  // namespace tidewell::localdeployment
