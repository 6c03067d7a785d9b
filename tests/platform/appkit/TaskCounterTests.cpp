/*
 * Tests TaskCounter, which reads the total task count after the slash and the last given id from a
 * fake proc folder's loadavg and reports a Change on each look. Each Sequence rewrites loadavg
 * step by step, checks the Change, and for followable steps checks the range of new ids and
 * endedGiven. The steps show that endedGiven(started) equals started minus the rise in the count:
 * with 300 going to 301 and one new id, endedGiven(1) is 0. The first look of any sequence is
 * unknown, because there is nothing earlier to compare against. A separate test covers parse on
 * single loadavg texts.
 */
#include "platform/appkit/TaskCounter.h"

#include "support/FakeProcFolder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::platform {
namespace {

using Change = TaskCounter::Change;

// One look: what "loadavg" holds then, what the counter tells, and, when it
// can be followed, the new ids and whether starts and ends under them make the count.
struct Step {
    std::string loadavg;
    Change change;
    // firstNewId to lastNewId inclusive; when no id was given, first is one above last, as in
    // {5001, 5000}.
    std::pair<pid_t, pid_t> newIds{};
    // Started and ended tasks, and whether they account for the count.
    std::vector<std::tuple<std::uint64_t, std::uint64_t, bool>> accounts{};
};

struct Sequence {
    std::string name;
    std::vector<Step> steps;
    // The namespace the fake proc folder reports; the last sequence gives another one.
    std::string pidNamespace = "pid:[4026531836]";
};

TEST(TaskCounterTest, TellsWhatStartedAndEndedFromTheKernelsCount) {
    const std::vector<Sequence> sequences = {
        {"nothing happens",
         {{"0.10 0.20 0.30 1/300 5000\n", Change::unknown}, {"0.40 0.20 0.30 3/300 5000\n", Change::none}}},
        {"a task starts, then a thread starts and ends",
         {{"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/301 5001\n", Change::followable, {5001, 5001}, {{1, 0, true}, {0, 0, false}}},
          {"0.00 0.00 0.00 1/301 5002\n", Change::followable, {5002, 5002}, {{0, 0, true}, {1, 0, false}}}}},
        {"tasks end: the ones seen account for the count, others do not",
         {{"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/298 5000\n", Change::followable, {5001, 5000}, {{0, 2, true}, {0, 1, false}}}}},
        {"one ends as another starts",
         {{"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/300 5003\n", Change::followable, {5001, 5003}, {{1, 1, true}, {1, 0, false}}}}},
        {"ids given from the lowest again",
         {{"0.00 0.00 0.00 1/300 32760\n", Change::unknown},
          {"0.00 0.00 0.00 1/301 301\n", Change::unknown},
          {"0.00 0.00 0.00 1/302 302\n", Change::followable, {302, 302}, {{1, 0, true}}}}},
        {"more ids given than are looked up",
         {{"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/301 5256\n", Change::followable, {5001, 5256}},
          {"0.00 0.00 0.00 1/302 5513\n", Change::unknown}}},
        {"a count that cannot be read",
         {{"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"garbage\n", Change::unknown},
          {"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/300 5000\n", Change::none}}},
        // The count is the machine's and the last id this namespace's: a task
        // that starts elsewhere as one here ends changes neither.
        {"in a pid namespace of its own",
         {{"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/300 5000\n", Change::unknown},
          {"0.00 0.00 0.00 1/301 5001\n", Change::unknown}},
         "pid:[4026532301]"},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        testing::TemporaryFolder folder;
        // The fake tree and the ProcFolder that the counter reads share one folder, so each write
        // below is what the next look sees.
        testing::FakeProcFolder proc(folder.path());
        proc.setPidNamespace(sequence.pidNamespace);
        const ProcFolder tree(folder.path());
        TaskCounter counter(tree);
        for (std::size_t index = 0; index < sequence.steps.size(); ++index) {
            const auto& step = sequence.steps[index];
            SCOPED_TRACE(index);
            // Written in place, as the kernel shows it again to the same open file.
            std::ofstream(folder / "loadavg", std::ios::in | std::ios::out | std::ios::trunc) << step.loadavg;
            // ASSERT here ends the test at the first mismatch in any sequence, since later steps
            // build on this one.
            ASSERT_EQ(counter.look(), step.change);
            if (step.change != Change::followable) continue;
            EXPECT_EQ(std::pair(counter.firstNewId(), counter.lastNewId()), step.newIds);
            // accounted says whether endedGiven(started) equals ended; the false rows show that a
            // wrong number of starts gives a different answer.
            for (const auto& [started, ended, accounted] : step.accounts)
                EXPECT_EQ(counter.endedGiven(started) == ended, accounted)
                    << started << " started, " << ended << " ended";
        }
    }
}

TEST(TaskCounterTest, ReadsTheFirstFieldsAfterTheSlash) {
    const std::vector<std::pair<std::string, std::optional<TaskCounter::Reading>>> cases = {
        {"0.12 0.08 0.03 2/345 6789\n", TaskCounter::Reading{345, 6789}},
        {"0.12 0.08 0.03 2/345 6789", TaskCounter::Reading{345, 6789}},
        {"0.12 0.08 0.03 2/345\n", std::nullopt},
        {"0.12 0.08 0.03 2/x 6789\n", std::nullopt},
        {"0.12 0.08 0.03 2/345 -\n", std::nullopt},
        {"", std::nullopt},
    };
    // The Reading holds the total after the slash and the last id, here 345 and 6789; the running
    // count before the slash is not kept.
    for (const auto& [text, expected] : cases) EXPECT_EQ(TaskCounter::parse(text), expected) << text;
}

}  // namespace
}  // namespace tidewell::platform
