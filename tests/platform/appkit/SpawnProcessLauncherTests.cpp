#include "platform/appkit/SpawnProcessLauncher.h"

#include "support/AsyncTesting.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

struct ChildRun {
    bool launched = false;
    std::size_t threadsBefore = 0;
    std::size_t threadsWhileChildRuns = 0;
    pid_t child = 0;
    bool loopRanOutOfWork = false;
    std::size_t threadsAfter = 0;
};

// Starts a child that waits for a line on a FIFO, lets it exit, then runs the
// main loop until it has nothing left to do.
ChildRun launchAndFinishChild() {
    const testing::TemporaryFolder folder;
    const auto fifo = folder / "exit";
    const auto pidFile = folder / "pid";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return {};
    MainActor mainActor;
    SpawnProcessLauncher launcher(mainActor);
    ChildRun run;
    run.threadsBefore = threadCount();
    run.launched =
        launcher.launch({"sh", "-c", R"(echo $$ >"$0"; read line <"$1")", pidFile.string(), fifo.string()}).has_value();
    if (!run.launched) return run;
    run.threadsWhileChildRuns = threadCount();
    // Opens once the child has written its id and opened the FIFO to read.
    std::ofstream(fifo) << "exit\n";
    std::ifstream(pidFile) >> run.child;
    run.loopRanOutOfWork = testing::runUntilOutOfWork(mainActor.context());
    run.threadsAfter = threadCount();
    return run;
}

// Neither running nor a zombie, nor a child still to be waited for.
bool isReaped(pid_t pid) {
    const bool noProcess = ::kill(pid, 0) == -1 && errno == ESRCH;
    const bool noChild = ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
    return noProcess && noChild;
}

void expectReapedOnTheLoopWithoutAThread(const ChildRun& run) {
    ASSERT_TRUE(run.launched);
    EXPECT_EQ(run.threadsWhileChildRuns, run.threadsBefore);
    EXPECT_EQ(run.threadsAfter, run.threadsBefore);
    EXPECT_TRUE(run.loopRanOutOfWork) << "the main loop still waits for the child";
    ASSERT_GT(run.child, 0);
    EXPECT_TRUE(isReaped(run.child));
}

TEST(SpawnProcessLauncher, StartsAProgramFromThePathAndReportsAMissingOne) {
    MainActor mainActor;
    SpawnProcessLauncher launcher(mainActor);

    EXPECT_TRUE(launcher.launch({"true"}));
    EXPECT_EQ(launcher.launch({"tidewell-no-such-program"}),
              std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory)));
    EXPECT_EQ(launcher.launch({}), std::unexpected(std::make_error_code(std::errc::invalid_argument)));
    EXPECT_TRUE(testing::runUntilOutOfWork(mainActor.context()));
}

TEST(SpawnProcessLauncher, ReapsAnExitedChildOnTheMainLoopWithoutAThread) {
    expectReapedOnTheLoopWithoutAThread(launchAndFinishChild());
}

// How each child ended, as the main loop hears it once the child is reaped.
std::vector<int> exitStatuses() {
    MainActor mainActor;
    SpawnProcessLauncher launcher(mainActor);
    std::vector<int> heard;
    for (const char* script : {"exit 0", "exit 3", "kill -TERM $$"}) {
        EXPECT_TRUE(launcher.launch({"sh", "-c", script}, [&heard](int status) { heard.push_back(status); }));
    }
    EXPECT_TRUE(testing::runUntilOutOfWork(mainActor.context()));
    std::sort(heard.begin(), heard.end());
    return heard;
}

TEST(SpawnProcessLauncher, TellsHowAChildEndedOnTheMainLoop) {
    EXPECT_EQ(exitStatuses(), (std::vector{-1, 0, 3}));
}

TEST(SpawnProcessLauncher, HandsOnWhatAChildAndItsOwnChildrenWriteLineByLine) {
    MainActor mainActor;
    SpawnProcessLauncher launcher(mainActor);
    std::vector<std::string> lines;
    int status = 99;
    // The grandchild writes after the child has gone, and the last line has no line feed.
    ASSERT_TRUE(launcher.launch(
        {"sh", "-c", R"(echo one; echo two >&2; (sleep 0.1; printf 'three\n\nfour') &)"},
        [&status](int ended) { status = ended; }, [&lines](std::string_view line) { lines.emplace_back(line); }));
    EXPECT_TRUE(testing::runUntilOutOfWork(mainActor.context()));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", "four"}));
}

// Makes pidfd_open fail as it does on a kernel before 5.3, for good.
bool refuseProcessDescriptors() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{.len = static_cast<unsigned short>(std::size(filter)), .filter = filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) return false;
    return ::syscall(SYS_pidfd_open, ::getpid(), 0) == -1 && errno == ENOSYS;
}

TEST(SpawnProcessLauncherDeathTest, WithoutProcessDescriptorsReapsOnChildSignals) {
    // The refusal lasts for the rest of the process, so it runs in a process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!refuseProcessDescriptors()) {
                std::fputs("could not refuse pidfd_open\n", stderr);
                std::exit(2);
            }
            expectReapedOnTheLoopWithoutAThread(launchAndFinishChild());
            EXPECT_EQ(exitStatuses(), (std::vector{-1, 0, 3}));
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tidewell::platform
