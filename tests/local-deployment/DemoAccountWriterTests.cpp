/*
 * Tests how DemoAccountWriter stages mutations on a DemoAccount, carries them to disk in writes,
 * and answers each one only after the write that holds it finishes. The fixture opens an account
 * in a temporary folder and creates one focus session on it. It then gives the writer a HeldWrites
 * seam, so each write the writer asks for waits until a test calls finish, which either writes the
 * file or reports a system error. Tests submit changes through submit, which records each answer
 * as text, and compare the in-memory account (kept) with a fresh reopen of the file (onDisk).
 */
#include "DemoAccount.h"
#include "DemoAccountWriter.h"
#include "DemoDay.h"
#include "support/TemporaryFolder.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>

namespace tidewell::localdeployment {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The session query the tests read; successful session mutations report it among their affected
// queries.
constexpr auto sessionQuery = "focus_sessions:getFocusSession";

// Reads the whole file as text, so a failed write can be checked to leave the stored bytes
// unchanged.
std::string storedText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The writes the writer asks for, held until the test lets each finish: on
// disk, or failing as the system would fail it.
struct HeldWrites {
    std::vector<std::pair<AccountFileText, DemoAccountWriter::Written>> pending;

    // Captures this, so the writer's seam refers to the fixture's HeldWrites. Writes is declared
    // before writer, so it outlives the writer.
    DemoAccountWriter::FileWrite seam() {
        return [this](AccountFileText file, DemoAccountWriter::Written written) {
            pending.emplace_back(std::move(file), std::move(written));
        };
    }

    // Finishes the oldest held write first. With no error it calls the file's own write and passes
    // on that result. With an errno value it reports a StorageError carrying that number and
    // leaves the disk untouched. An empty queue fails the test.
    void finish(std::optional<int> systemError = std::nullopt) {
        ASSERT_FALSE(pending.empty());
        auto [file, written] = std::move(pending.front());
        pending.erase(pending.begin());
        if (systemError) return written(std::unexpected(platform::StorageError{"the system said no", *systemError}));
        written(file.write());
    }
};

class DemoAccountWriterTest : public ::testing::Test {
protected:
    // Submits a mutation; its answer arrives in `answers` as
    // "<name> ok <queries...>" or "<name> failed: <why>".
    void submit(const std::string& name, const std::string& function, const nlohmann::json& arguments) {
        // The stage callback runs the mutation on the account the writer passes in. The answer
        // callback appends the affected queries after " ok", or the error text after " failed: ".
        writer->submit(
            [function, arguments](DemoAccount& changed) { return changed.stageMutation(function, arguments); },
            [this, name](DemoAccountWriter::Outcome outcome) {
                std::string answer = name + (outcome ? " ok" : " failed: " + outcome.error());
                if (outcome)
                    for (const std::string& query : *outcome) answer += " " + query;
                answers.push_back(answer);
            });
    }

    // An empty sessionId targets the fixture's own session.
    void setMode(const std::string& name, const std::string& mode, const std::string& sessionId = "") {
        submit(name, "focus_sessions:updateFocusSessionTimerMode",
               {{"sessionId", sessionId.empty() ? session : sessionId}, {"timerMode", mode}});
    }

    void startWork(const std::string& name) {
        submit(name, "focus_sessions:startWorkSession", {{"sessionId", session}, {"countDownDurationMinutes", 25.0}});
    }

    // The account the writer serves; the tests expect its value to change only once a write
    // carrying the change has finished.
    nlohmann::json kept() const { return *account->queryValue(sessionQuery); }
    std::string keptMode() const { return kept()["timer_mode"]; }
    // A separate DemoAccount opened on the same file, so it sees only what reached disk.
    nlohmann::json onDisk() const {
        return *DemoAccount::open(dataFile, clock, platform::Logger("test", "DemoAccount", log))
                    ->queryValue(sessionQuery);
    }

    tidewell::testing::TemporaryFolder folder;
    std::filesystem::path dataFile = folder / "demo-account.json";
    platform::ManualClock clock{demoDayStart};
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<DemoAccount> account =
        DemoAccount::open(dataFile, clock, platform::Logger("test", "DemoAccount", log));
    // Made directly on the account before the writer exists, so tests start with one known
    // session; its id is read back from the query.
    std::string session = [this] {
        EXPECT_TRUE(account->runMutation("focus_sessions:createFocusSession", nullptr).has_value());
        return (*account->queryValue(sessionQuery))["_id"].get<std::string>();
    }();
    HeldWrites writes;
    // Declared after account and writes, so both are built before the writer takes them.
    std::shared_ptr<DemoAccountWriter> writer = DemoAccountWriter::create(*account, writes.seam());
    std::vector<std::string> answers;
};

// As on a record the account cannot read: the change fails alone, and the
// writer goes on with those after it, also while a write is under way.
TEST_F(DemoAccountWriterTest, AChangeThatThrowsFailsAloneAndTheWriterGoesOn) {
    // Converting a JSON number to a string makes nlohmann throw, so this stage fails by exception
    // rather than by returning an error.
    const auto throwing = [](DemoAccount&) -> DemoAccountWriter::Outcome {
        return std::vector<std::string>{nlohmann::json(3).get<std::string>()};
    };
    const auto answerAs = [this](std::string name) {
        return [this, name](DemoAccountWriter::Outcome outcome) {
            answers.push_back(name + (outcome ? " ok" : " failed: " + outcome.error()));
        };
    };
    // Submitted while no write is held, then again while the write for "first" is held.
    writer->submit(throwing, answerAs("thrown"));
    setMode("first", "count_up");
    writer->submit(throwing, answerAs("thrown during a write"));
    setMode("second", "countdown");
    // Two writes come: the first holds "first", the second holds "second". The throwing changes
    // take no write of their own, yet each is answered in its submission place.
    writes.finish();
    writes.finish();

    // A change that threw gets this fixed text, with none of the exception's detail.
    const std::string fault = "failed: The deployment failed to run it; its log says why.";
    EXPECT_THAT(answers, ElementsAre("thrown " + fault, std::string("first ok ") + sessionQuery,
                                     "thrown during a write " + fault, std::string("second ok ") + sessionQuery));
    EXPECT_EQ(onDisk()["timer_mode"], "countdown");
}

TEST_F(DemoAccountWriterTest, ChangesThatComeDuringAWriteShareTheNextAndAreAnsweredInOrderOnceItIsKept) {
    // The first change starts a write at once; the next three wait while it is held.
    setMode("first", "count_up");
    ASSERT_EQ(writes.pending.size(), 1u);
    setMode("second", "countdown");
    // Names a session id that does not exist, so the account refuses this change.
    setMode("refused", "count_up", "focus_session_9");
    setMode("third", "count_up");

    // Nothing is answered, nor read, before it is on disk.
    EXPECT_THAT(answers, ::testing::IsEmpty());
    // Still the mode from before "first", because nothing has been written yet.
    EXPECT_EQ(keptMode(), "countdown");
    EXPECT_EQ(writes.pending.size(), 1u);

    // Finishing the first write answers only "first" and starts one write carrying "second",
    // "refused" and "third".
    writes.finish();
    EXPECT_THAT(answers, ElementsAre(std::string("first ok ") + sessionQuery));
    EXPECT_EQ(keptMode(), "count_up");
    ASSERT_EQ(writes.pending.size(), 1u);

    writes.finish();
    // Each change saw those before it; the values they changed come once, with the first.
    EXPECT_THAT(answers,
                ElementsAre(std::string("first ok ") + sessionQuery, std::string("second ok ") + sessionQuery,
                            "refused failed: No focus session has the identifier \"focus_session_9\".", "third ok"));
    EXPECT_TRUE(writes.pending.empty());
    // "second" set countdown and "third" set it back to count_up; the last change in the batch
    // wins, in memory and on disk.
    EXPECT_EQ(keptMode(), "count_up");
    EXPECT_EQ(onDisk()["timer_mode"], "count_up");
}

// One errno value the seam reports, and the message the writer is expected to give for it.
struct WriteFailureCase {
    const char* description;
    int systemError;
    const char* message;
};

class DemoAccountWriterFailureTest : public DemoAccountWriterTest,
                                     public ::testing::WithParamInterface<WriteFailureCase> {};

// ENOTDIR has no message of its own here, so it checks the fallback text for any other errno.
const WriteFailureCase writeFailureCases[] = {
    {"FullDisk", ENOSPC, "Could not keep the change: no space left on the device"},
    {"ReadOnlyFolder", EROFS, "Could not keep the change: the folder is read-only"},
    {"PermissionDenied", EACCES, "Could not keep the change: permission to write the folder was denied"},
    {"AnythingElse", ENOTDIR, "Could not keep the change: the file could not be written"},
};

// The write for "kept" succeeds first. Then "lost" and "lost too", which shared the next write,
// both fail with the case's message.
TEST_P(DemoAccountWriterFailureTest, FailsEveryChangeItCarriedKeepsNoneAndTheNextWriteKeepsOnlyWhatIsKept) {
    const WriteFailureCase& failure = GetParam();
    setMode("kept", "count_up");
    setMode("lost", "countdown");
    startWork("lost too");
    writes.finish();
    // Snapshots taken after the good write, so the failed write can be shown to undo only its own
    // changes.
    const nlohmann::json keptBefore = kept();
    const std::string storedBefore = storedText(dataFile);

    writes.finish(failure.systemError);

    const std::string failed = std::string(" failed: ") + failure.message;
    EXPECT_THAT(answers, ElementsAre(std::string("kept ok ") + sessionQuery, "lost" + failed, "lost too" + failed));
    // Both the in-memory account and the file stay as they were after "kept".
    EXPECT_EQ(kept(), keptBefore);
    EXPECT_EQ(storedText(dataFile), storedBefore);
    EXPECT_THAT(log->messages(), ::testing::Contains(HasSubstr("Could not keep the demo account")));

    // Room again: the next change starts from what was kept, and so does the file.
    answers.clear();
    // Starts from kept state: focus comes from this startWork, and count_up from "kept", not the
    // countdown that "lost" staged.
    startWork("next");
    writes.finish();
    EXPECT_THAT(answers, ElementsAre(std::string("next ok ") + sessionQuery));
    const nlohmann::json stored = onDisk();
    EXPECT_EQ(stored["session_state"], "focus");
    EXPECT_EQ(stored["timer_mode"], "count_up");
    EXPECT_EQ(stored, kept());
}

// Each instance is named by its description, e.g. Write/DemoAccountWriterFailureTest.FullDisk.
INSTANTIATE_TEST_SUITE_P(Write, DemoAccountWriterFailureTest, ::testing::ValuesIn(writeFailureCases),
                         [](const auto& testCase) { return testCase.param.description; });

}  // namespace
}  // namespace tidewell::localdeployment
