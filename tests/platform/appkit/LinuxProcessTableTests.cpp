#include "platform/appkit/LinuxProcessTable.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

extern char** environ;

namespace tidewell::platform {
namespace {

std::optional<RunningProcess> find(const LinuxProcessTable& table, pid_t pid) {
    const auto processes = table.processes();
    const auto found = std::ranges::find(processes, pid, &RunningProcess::pid);
    return found == processes.end() ? std::nullopt : std::optional(*found);
}

TEST(LinuxProcessTableTest, ListsProcessesWithTheirOwnerAndProgram) {
    LinuxProcessTable table;
    const auto self = find(table, ::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->user, ::geteuid());
    EXPECT_EQ(self->executable, std::filesystem::read_symlink("/proc/self/exe"));
    EXPECT_TRUE(table.isRunning(*self));
    EXPECT_FALSE(table.terminate(*self));
}

TEST(LinuxProcessTableTest, TerminatesOnlyTheVeryProcessItListed) {
    char program[] = "/bin/sleep";
    char duration[] = "600";
    char* argv[] = {program, duration, nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
    LinuxProcessTable table;
    const auto listed = find(table, child);
    ASSERT_TRUE(listed);

    // A process that merely has its id (a later one, as after reuse) is refused.
    auto later = *listed;
    ++later.startTime;
    EXPECT_FALSE(table.isRunning(later));
    EXPECT_FALSE(table.terminate(later));
    auto otherUsers = *listed;
    otherUsers.user += 1;
    EXPECT_FALSE(table.terminate(otherUsers));
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);

    EXPECT_TRUE(table.terminate(*listed));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(table.isRunning(*listed));
}

}  // namespace
}  // namespace tidewell::platform
