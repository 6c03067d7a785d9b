#include "platform/appkit/LinuxProcessTable.h"

#include "support/FakeProcFolder.h"
#include "support/SpawnedChild.h"
#include "support/TemporaryFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace tidewell::platform {
namespace {

std::optional<RunningProcess> find(LinuxProcessTable& table, pid_t pid) {
    const auto processes = table.processes();
    const auto found = std::ranges::find_if(processes, [pid](const auto& process) { return process->pid == pid; });
    return found == processes.end() ? std::nullopt : std::optional(**found);
}

TEST(LinuxProcessTableTest, ListsProcessesWithTheirOwnerAndProgram) {
    LinuxProcessTable table;
    const auto self = find(table, ::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->user, ::geteuid());
    EXPECT_EQ(self->executable, std::filesystem::read_symlink("/proc/self/exe"));
    EXPECT_FALSE(self->arguments.empty());
    EXPECT_EQ(self->workingFolder, std::filesystem::current_path());
    EXPECT_EQ(self->flatpakApplication, std::nullopt);
    EXPECT_TRUE(table.isRunning(*self));
    EXPECT_FALSE(table.terminate(*self));
}

using testing::FakeProcess;

std::map<pid_t, std::shared_ptr<const RunningProcess>> byId(LinuxProcessTable& table) {
    std::map<pid_t, std::shared_ptr<const RunningProcess>> processes;
    for (const auto& process : table.processes())
        if (!processes.emplace(process->pid, process).second) ADD_FAILURE() << process->pid << " listed twice";
    return processes;
}

TEST(LinuxProcessTableTest, ReadsANewProcessTwiceThenOnlyWhenItsIdIsGivenToAnotherOrItRunsAnotherProgram) {
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    FakeProcess wrapper{100, "/usr/bin/dash", {"/bin/sh", "/usr/bin/chromium"}, "/session-2.scope"};
    wrapper.workingFolder = "/home/user";
    proc.add(wrapper);
    proc.add({200, "/usr/bin/bash", {"bash"}, "/session-2.scope", "org.example.Sandboxed"});
    LinuxProcessTable table(folder.path());

    auto first = byId(table);
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(*first[100], (RunningProcess{100,
                                           ::geteuid(),
                                           1000,
                                           "/usr/bin/dash",
                                           "/session-2.scope",
                                           {"/bin/sh", "/usr/bin/chromium"},
                                           std::nullopt,
                                           "dash",
                                           "/home/user"}));
    EXPECT_EQ(first[200]->flatpakApplication, "org.example.Sandboxed");

    // Right after it starts, the wrapper execs the program and moves to its scope.
    auto program = wrapper;
    program.executable = "/usr/lib/chromium/chromium";
    program.arguments = {"/usr/lib/chromium/chromium"};
    program.controlGroup = "/app.slice/app-gnome-chromium-9.scope";
    proc.write(program);
    auto second = byId(table);
    EXPECT_EQ(second[100]->executable, "/usr/lib/chromium/chromium");
    EXPECT_EQ(second[100]->controlGroup, "/app.slice/app-gnome-chromium-9.scope");
    // Unchanged, a process is the very object the caller already has.
    EXPECT_EQ(second[200], first[200]);

    // Once settled, a process is read again only when it runs another
    // program: a later move to another group goes unseen.
    auto moved = program;
    moved.controlGroup = "/app.slice/elsewhere.scope";
    proc.write(moved);
    EXPECT_EQ(byId(table)[100], second[100]);

    // Its id given to a later process: that one is read.
    proc.add({100, "/usr/bin/python3", {"python3"}, "/session-2.scope", std::nullopt, 5000});
    auto reused = byId(table);
    EXPECT_EQ(reused[100]->startTime, 5000U);
    EXPECT_EQ(reused[100]->executable, "/usr/bin/python3");

    proc.remove(200);
    EXPECT_EQ(byId(table).count(200), 0U);
}

// The second look at a new process reads it whole only when it runs another
// program than at its first read; once settled, a scan reads no file of it
// unless asked to check programs, and then one (every program counts as a
// launcher here): its "stat", or, where that shows no program mark, its
// command line.
TEST(LinuxProcessTableTest, ReadsANewProcessWholeAgainOnlyWhenItsProgramChanged) {
    const FakeProcess launched{100, "/usr/bin/dash", {"/bin/sh", "/usr/bin/chromium"}, "/session-2.scope"};
    struct Case {
        std::string name;
        // What changed between the first look and the second.
        std::function<void(FakeProcess&)> change;
        bool hidesLayout;
        // What the tree's "sys/kernel/randomize_va_space" holds, if anything.
        std::optional<std::string> randomisation;
        std::map<std::string, int> secondLookOpens;
        std::map<std::string, int> settledLookOpens;
    };
    const auto intoScope = [](FakeProcess& process) { process.controlGroup = "/app.slice/app-gnome-chromium-9.scope"; };
    const auto execed = [&](FakeProcess& process) {
        intoScope(process);
        process.executable = "/usr/lib/chromium/chromium";
        process.arguments = {"/usr/lib/chromium/chromium"};
    };
    const std::map<std::string, int> byStat{{"stat", 1}};
    const std::map<std::string, int> byCommandLine{{"cmdline", 1}};
    const std::vector<Case> cases = {
        {"moved into its scope", intoScope, false, std::nullopt, {{"cgroup", 1}, {"stat", 1}}, byStat},
        {"moved, on a machine that randomises addresses",
         intoScope,
         false,
         "2\n",
         {{"cgroup", 1}, {"stat", 1}},
         byStat},
        {"exec'd its program just after it started",
         execed,
         false,
         "2\n",
         {{"cgroup", 1}, {"cmdline", 1}, {"stat", 1}},
         byStat},
        {"exec'd, its layout hidden", execed, true, "2\n", {{"cgroup", 1}, {"cmdline", 1}, {"stat", 1}}, byCommandLine},
        {"moved, its layout hidden",
         intoScope,
         true,
         "2\n",
         {{"cgroup", 1}, {"cmdline", 1}, {"stat", 1}},
         byCommandLine},
        {"moved, on a machine that does not randomise addresses",
         intoScope,
         false,
         "0\n",
         {{"cgroup", 1}, {"cmdline", 1}, {"stat", 1}},
         byCommandLine},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::TemporaryFolder folder;
        testing::FakeProcFolder proc(folder.path());
        auto process = launched;
        process.hidesLayout = testCase.hidesLayout;
        proc.add(process);
        if (testCase.randomisation) {
            std::filesystem::create_directories(folder / "sys" / "kernel");
            std::ofstream(folder / "sys" / "kernel" / "randomize_va_space") << *testCase.randomisation;
        }
        proc.countOpens();
        LinuxProcessTable table(folder.path());
        byId(table);
        EXPECT_EQ(proc.opened(), (std::map<std::string, int>{{"cgroup", 1}, {"cmdline", 1}, {"stat", 1}}));

        testCase.change(process);
        proc.write(process);
        const auto second = byId(table);
        EXPECT_EQ(proc.opened(), testCase.secondLookOpens);
        ASSERT_TRUE(second.contains(100));
        EXPECT_EQ(*second.at(100), (RunningProcess{100,
                                                   ::geteuid(),
                                                   1000,
                                                   process.executable,
                                                   process.controlGroup,
                                                   process.arguments,
                                                   std::nullopt,
                                                   process.executable.filename().string().substr(0, 15),
                                                   {}}));

        // Settled: a quiet second reads nothing, nor does a listing after a
        // task started elsewhere; a look asked to check programs reads one file.
        EXPECT_EQ(byId(table).at(100), second.at(100));
        proc.startThread();
        EXPECT_EQ(byId(table).at(100), second.at(100));
        EXPECT_EQ(proc.opened(), (std::map<std::string, int>{}));
        table.checkProgramsAtNextLook();
        EXPECT_EQ(byId(table).at(100), second.at(100));
        EXPECT_EQ(proc.opened(), testCase.settledLookOpens);
    }
}

// Shells and interpreters run the script their arguments name; the loader the program.
ProgramArguments testArguments(const std::filesystem::path& program) {
    const auto name = program.filename().string();
    if (name.starts_with("ld-linux")) return ProgramArguments::nameAProgram;
    return name == "dash" || name == "bash" || name.starts_with("python") ? ProgramArguments::nameAFile
                                                                          : ProgramArguments::ignored;
}

bool isTestLauncher(const std::filesystem::path& program) {
    return testArguments(program) != ProgramArguments::ignored;
}

// A process that runs another program after the table has settled on it is
// read again, however long after its start, whether or not a task started or
// ended meanwhile: at the next look when asked to check programs, else within
// a sweep's looks. A check reads no file of a settled process that is no
// launcher (only its `exe` link), nor does the sweep of an interpreter: one
// that execs itself with another script opens that script, which asks.
TEST(LinuxProcessTableTest, SeesEveryProgramAProcessExecsAfterItsStart) {
    const FakeProcess blocked{100, "/opt/blocked/bin/blocked", {"/opt/blocked/bin/blocked"}, "/session-2.scope"};
    struct Case {
        std::string name;
        FakeProcess started;
        // Looks at the table before the exec, one a second.
        int looksBefore;
        // Tasks started and ended meanwhile (a child that sleeps).
        bool child;
        FakeProcess execed;
        bool sweepSees = true;
    };
    const std::vector<Case> cases = {
        {"a shell wrapper that sleeps 2 s in a child, then execs",
         {100, "/usr/bin/dash", {"sh", "-c", "sleep 2; exec /opt/blocked/bin/blocked"}, "/session-2.scope"},
         3,
         true,
         blocked},
        {"execv after 2 s",
         {100, "/usr/bin/python3", {"python3", "/home/user/later.py"}, "/session-2.scope"},
         2,
         false,
         blocked},
        {"execv after 10 s",
         {100, "/usr/bin/python3", {"python3", "/home/user/later.py"}, "/session-2.scope"},
         10,
         false,
         blocked},
        {"execv of the same interpreter with another script",
         {100, "/usr/bin/python3", {"python3", "/home/user/later.py"}, "/session-2.scope"},
         4,
         false,
         {100, "/usr/bin/python3", {"python3", "/usr/share/blocked/blocked.py"}, "/session-2.scope"},
         false},
        {"the dynamic loader that execs itself with a copy of a program",
         {100, "/usr/lib64/ld-linux-x86-64.so.2", {"/lib64/ld-linux-x86-64.so.2", "/usr/bin/dash"}, "/session-2.scope"},
         4,
         false,
         {100,
          "/usr/lib64/ld-linux-x86-64.so.2",
          {"/lib64/ld-linux-x86-64.so.2", "/home/user/copy/blocked"},
          "/session-2.scope"}},
        {"a program that is no launcher, exec'd into another",
         {100, "/usr/bin/xterm", {"xterm"}, "/session-2.scope"},
         4,
         false,
         blocked},
    };
    for (const auto& testCase : cases) {
        for (const bool asked : {true, false}) {
            SCOPED_TRACE(testCase.name + (asked ? ", asked to check" : ", by the sweep"));
            testing::TemporaryFolder folder;
            testing::FakeProcFolder proc(folder.path());
            proc.add(testCase.started);
            proc.countOpens();
            LinuxProcessTable table(folder.path(), testArguments);
            for (int look = 0; look < testCase.looksBefore; ++look) {
                if (testCase.child && look == 1) proc.add({101, "/usr/bin/sleep", {"sleep", "2"}, "/session-2.scope"});
                if (testCase.child && look == 2) proc.remove(101);
                ASSERT_EQ(byId(table).at(100)->executable, testCase.started.executable);
            }
            if (!isTestLauncher(testCase.started.executable)) {
                proc.opened();
                table.checkProgramsAtNextLook();
                byId(table);
                byId(table);
                EXPECT_EQ(proc.opened(), (std::map<std::string, int>{}));
            }

            proc.write(testCase.execed);
            if (asked) table.checkProgramsAtNextLook();
            proc.opened();
            auto process = byId(table).at(100);
            for (int look = 1; !asked && look < LinuxProcessTable::programSweepLooks; ++look)
                process = byId(table).at(100);
            if (!asked && !testCase.sweepSees) {
                EXPECT_EQ(process->arguments, testCase.started.arguments);
                EXPECT_EQ(proc.opened(), (std::map<std::string, int>{}));
                continue;
            }
            EXPECT_EQ(process->executable, testCase.execed.executable);
            EXPECT_EQ(process->arguments, isTestLauncher(testCase.execed.executable) ? testCase.execed.arguments
                                                                                     : std::vector<std::string>{});
            EXPECT_EQ(process->startTime, testCase.started.startTime);
        }
    }
}

// The table reads a process while it execs: its "stat" still shows the old
// program, its other files the new one. The next look reads it whole again,
// so it ends up with the new program whole.
TEST(LinuxProcessTableTest, AProcessReadHalfwayThroughAnExecIsReadAgain) {
    const FakeProcess wrapper{100, "/usr/bin/dash", {"sh", "/usr/bin/blocked-wrapper"}, "/session-2.scope"};
    const FakeProcess blocked{100, "/opt/blocked/bin/blocked", {"/opt/blocked/bin/blocked", "--x"}, "/session-2.scope"};
    for (const bool settledFirst : {false, true}) {
        SCOPED_TRACE(settledFirst ? "settled before the exec" : "new at the exec");
        testing::TemporaryFolder folder;
        testing::FakeProcFolder proc(folder.path());
        proc.add(wrapper);
        LinuxProcessTable table(folder.path());
        if (settledFirst) {
            byId(table);
            byId(table);
        }
        table.checkProgramsAtNextLook();
        // Halfway: the new program's files, the old one's "stat".
        const auto oldStat = folder / "old-stat";
        std::filesystem::copy_file(folder / "100" / "stat", oldStat);
        proc.write(blocked);
        std::filesystem::copy_file(oldStat, folder / "100" / "stat", std::filesystem::copy_options::overwrite_existing);
        byId(table);
        // Done.
        proc.write(blocked);
        byId(table);
        const auto process = byId(table).at(100);
        EXPECT_EQ(process->executable, blocked.executable);
        EXPECT_EQ(process->arguments, blocked.arguments);
    }
}

// Real programs that exec once told to through their standard input, long
// after the table settled on them.
TEST(LinuxProcessTableTest, SeesARealProcessExecAnotherProgramOrItselfAgain) {
    struct Case {
        std::string name;
        std::vector<std::string> command;
        // What /proc shows once it exec'd: its program, and an argument.
        std::filesystem::path execed;
        std::string argument;
        // As the workspace does when a script of an entry is opened; else
        // left to the sweep.
        bool asks = false;
    };
    const std::vector<Case> cases = {
        {"a shell wrapper", {"/bin/sh", "-c", "read line; exec /bin/sleep 600"}, "/usr/bin/sleep", "600"},
        {"an interpreter that execs itself with other arguments",
         {"/usr/bin/python3", "-c",
          "import os, sys; sys.stdin.readline(); os.execv(sys.executable, [sys.executable, '-c', "
          "'import time; time.sleep(600)', 'again'])"},
         std::filesystem::canonical("/usr/bin/python3"),
         "again",
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::SpawnedChild child(testCase.command, testing::SpawnedChild::Input::piped);
        ASSERT_GT(child.pid(), 0);

        LinuxProcessTable table("/proc", testArguments);
        for (int look = 0; look < 3; ++look) ASSERT_TRUE(find(table, child.pid()));
        const auto before = find(table, child.pid());
        ASSERT_NE(before->executable,
                  testCase.execed == before->executable ? std::filesystem::path() : testCase.execed);

        ASSERT_TRUE(child.write("go\n"));
        // Until the kernel shows the exec, then one look.
        const auto folder = "/proc/" + std::to_string(child.pid());
        ASSERT_TRUE(testing::holdsWithin(std::chrono::seconds(10), [&] {
            std::ifstream commandLine(folder + "/cmdline");
            const std::string text((std::istreambuf_iterator<char>(commandLine)), {});
            std::error_code error;
            return text.find(testCase.argument + '\0') != std::string::npos &&
                   std::filesystem::read_symlink(folder + "/exe", error) == testCase.execed;
        }));
        if (testCase.asks) table.checkProgramsAtNextLook();
        auto after = find(table, child.pid());
        for (int look = 1; !testCase.asks && look < LinuxProcessTable::programSweepLooks; ++look)
            after = find(table, child.pid());
        ASSERT_TRUE(after);
        EXPECT_EQ(after->executable, testCase.execed);
        EXPECT_TRUE(std::ranges::find(after->arguments, testCase.argument) != after->arguments.end() ||
                    !isTestLauncher(testCase.execed));
    }
}

std::vector<pid_t> listedIds(LinuxProcessTable& table) {
    std::vector<pid_t> ids;
    for (const auto& process : table.processes()) ids.push_back(process->pid);
    std::ranges::sort(ids);
    return ids;
}

// Looks long enough, with threads starting between looks, for the processes
// there to be settled for good.
void settle(LinuxProcessTable& table, testing::FakeProcFolder& proc) {
    for (int look = 0; look < 20; ++look) {
        if (look % 2 == 1) proc.startThread();
        listedIds(table);
    }
}

TEST(LinuxProcessTableTest, ListsNoKernelThread) {
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    proc.add({100, "/usr/bin/bash", {"bash"}, "/session-2.scope"});
    FakeProcess worker{2, "", {}, "/"};
    worker.kernelThread = true;
    proc.add(worker);
    LinuxProcessTable table(folder.path());

    EXPECT_EQ(listedIds(table), std::vector<pid_t>{100});
    EXPECT_EQ(listedIds(table), std::vector<pid_t>{100});
}

// Giving a folder to another user takes root.
TEST(LinuxProcessTableTest, ListsAnotherUsersProcessOnlyOnceItRunsAsThisUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    proc.add({100, "/usr/bin/bash", {"bash"}, "/session-2.scope"});
    proc.add({300, "/usr/bin/sudo", {"sudo", "-u", "user", "firefox"}, "/session-2.scope"});
    ASSERT_EQ(::chown((folder / "300").c_str(), 65534, 65534), 0);
    LinuxProcessTable table(folder.path());

    EXPECT_EQ(listedIds(table), std::vector<pid_t>{100});
    // Right after it starts, it drops to this user and execs the program.
    ASSERT_EQ(::chown((folder / "300").c_str(), ::geteuid(), ::getegid()), 0);
    proc.write({300, "/usr/lib/firefox/firefox", {"firefox"}, "/session-2.scope"});
    const auto listed = byId(table);
    ASSERT_TRUE(listed.contains(300));
    EXPECT_EQ(listed.at(300)->executable, "/usr/lib/firefox/firefox");
    EXPECT_EQ(listed.at(300)->user, ::geteuid());
}

// While the kernel counts no task started or ended, the table answers from its
// last listing. Only a tree that counts this process's own tasks is trusted so.
TEST(LinuxProcessTableTest, ListsAgainOnlyOnceATaskStartedOrEnded) {
    struct Case {
        std::string name;
        // What the tree's "self" names, if anything; nothing removes its task count.
        std::optional<std::string> self;
        bool listsAgainAtOnce;
        // Of the namespace this process runs in.
        std::string pidNamespace = "pid:[4026531836]";
    };
    const std::vector<Case> cases = {
        {"own tree", std::to_string(::getpid()), false},
        {"another namespace's tree", "1", true},
        {"no task count", std::nullopt, true},
        // Its count is the machine's, its last id the namespace's: a task
        // started elsewhere as this one ended leaves both as they were.
        {"own tree, in a pid namespace of its own", std::to_string(::getpid()), true, "pid:[4026532301]"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::TemporaryFolder folder;
        testing::FakeProcFolder proc(folder.path());
        proc.add({100, "/usr/bin/bash", {"bash"}, "/session-2.scope"});
        proc.add({200, "/usr/bin/python3", {"python3"}, "/session-2.scope"});
        proc.setPidNamespace(testCase.pidNamespace);
        std::filesystem::remove(folder / "self");
        if (testCase.self)
            std::filesystem::create_symlink(*testCase.self, folder / "self");
        else
            std::filesystem::remove(folder / "loadavg");
        LinuxProcessTable table(folder.path());
        // The second call reads each new process once more.
        ASSERT_EQ(listedIds(table), (std::vector<pid_t>{100, 200}));
        ASSERT_EQ(listedIds(table), (std::vector<pid_t>{100, 200}));

        // Gone without the count moving, which only a tree other than /proc allows.
        std::filesystem::remove_all(folder / "200");
        const auto expected = testCase.listsAgainAtOnce ? std::vector<pid_t>{100} : std::vector<pid_t>{100, 200};
        EXPECT_EQ(listedIds(table), expected);
        // The count shows its end, and a thread that started and ended elsewhere.
        proc.startThread();
        proc.remove(200);
        EXPECT_EQ(listedIds(table), std::vector<pid_t>{100});
    }
}

TEST(LinuxProcessTableTest, SeesAProcessThatStartedOrEndedWhileItsTaskCountStayedTheSame) {
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    proc.add({100, "/usr/bin/bash", {"bash"}, "/session-2.scope"});
    proc.add({200, "/usr/bin/python3", {"python3"}, "/session-2.scope"});
    LinuxProcessTable table(folder.path());
    listedIds(table);
    listedIds(table);

    // One ends and another starts: the count is the same, the last id given is not.
    proc.remove(200);
    proc.add({300, "/usr/bin/firefox", {"firefox"}, "/session-2.scope"});
    EXPECT_EQ(listedIds(table), (std::vector<pid_t>{100, 300}));
}

// Between two looks, processes long settled and lately seen end, others
// start, some under ids given out again from the lowest or far past the last.
TEST(LinuxProcessTableTest, FollowsEveryStartAndEndBetweenTwoLooks) {
    struct Case {
        std::string name;
        std::function<void(testing::FakeProcFolder&, const std::filesystem::path&)> change;
        std::vector<pid_t> expected;
    };
    const std::vector<Case> cases = {
        {"a process starts",
         [](auto& proc, const auto&) {
             proc.add({300, "/usr/bin/vim", {"vim"}, "/s.scope"});
         },
         {100, 200, 250, 300}},
        {"a thread of a process starts",
         [](auto& proc, const auto&) {
             FakeProcess thread{300, "/usr/bin/less", {"less"}, "/s.scope"};
             thread.thread = true;
             proc.add(thread);
         },
         {100, 200, 250}},
        {"a long settled process ends as another starts",
         [](auto& proc, const auto&) {
             proc.remove(100);
             proc.add({300, "/usr/bin/vim", {"vim"}, "/s.scope"});
         },
         {200, 250, 300}},
        {"a lately seen process ends as another starts",
         [](auto& proc, const auto&) {
             proc.remove(250);
             proc.add({300, "/usr/bin/vim", {"vim"}, "/s.scope"});
         },
         {100, 200, 300}},
        {"ids given from the lowest again",
         [](auto& proc, const auto&) {
             proc.add({50, "/usr/bin/vim", {"vim"}, "/s.scope"});
         },
         {50, 100, 200, 250}},
        {"many ids given",
         [](auto& proc, const auto&) {
             proc.add({90000, "/usr/bin/vim", {"vim"}, "/s.scope"});
         },
         {100, 200, 250, 90000}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::TemporaryFolder folder;
        testing::FakeProcFolder proc(folder.path());
        proc.add({100, "/usr/bin/bash", {"bash"}, "/s.scope"});
        proc.add({200, "/usr/bin/python3", {"python3"}, "/s.scope"});
        LinuxProcessTable table(folder.path());
        settle(table, proc);
        proc.add({250, "/usr/bin/less", {"less"}, "/s.scope"});
        ASSERT_EQ(listedIds(table), (std::vector<pid_t>{100, 200, 250}));
        ASSERT_EQ(listedIds(table), (std::vector<pid_t>{100, 200, 250}));

        testCase.change(proc, folder.path());
        EXPECT_EQ(listedIds(table), testCase.expected);
        EXPECT_EQ(listedIds(table), testCase.expected);
    }
}

// A long settled process that ends leaves the count short of what the new ids
// and the lately seen processes account for: the look lists the tree, and
// reads each new process's "stat" once, in that listing.
TEST(LinuxProcessTableTest, ReadsNoNewProcessBeforeTheCountShowsTheLookMustListTheTree) {
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    proc.add({100, "/usr/bin/bash", {"bash"}, "/s.scope"});
    proc.add({200, "/usr/bin/python3", {"python3"}, "/s.scope"});
    LinuxProcessTable table(folder.path());
    settle(table, proc);
    proc.countOpens();

    proc.remove(100);
    proc.add({300, "/usr/bin/vim", {"vim"}, "/s.scope"});
    proc.add({301, "/usr/bin/less", {"less"}, "/s.scope"});
    EXPECT_EQ(listedIds(table), (std::vector<pid_t>{200, 300, 301}));
    EXPECT_EQ(proc.opened()["stat"], 2);
}

// A process that starts after a look took the count and before it listed the
// tree is found by that listing, and under a new id at the next look.
TEST(LinuxProcessTableTest, ListsAProcessThatStartedDuringAListingOnce) {
    struct Case {
        std::string name;
        // What happens to it before the next look.
        std::function<void(testing::FakeProcFolder&)> then;
        std::vector<pid_t> expected;
    };
    const std::vector<Case> cases = {
        {"it runs on", [](auto& proc) { proc.countTasks(); }, {100, 200, 90000, 90001}},
        {"it ends", [](auto& proc) { proc.remove(90001); }, {100, 200, 90000}},
        {"another starts",
         [](auto& proc) {
             proc.add({90002, "/usr/bin/less", {"less"}, "/s.scope"});
         },
         {100, 200, 90000, 90001, 90002}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::TemporaryFolder folder;
        testing::FakeProcFolder proc(folder.path());
        proc.add({100, "/usr/bin/bash", {"bash"}, "/s.scope"});
        proc.add({200, "/usr/bin/python3", {"python3"}, "/s.scope"});
        LinuxProcessTable table(folder.path());
        listedIds(table);
        listedIds(table);

        // Ids given far ahead: the next look lists the tree.
        proc.add({90000, "/usr/bin/vim", {"vim"}, "/s.scope"});
        proc.add({90001, "/usr/bin/top", {"top"}, "/s.scope"}, testing::FakeProcFolder::Count::later);
        EXPECT_EQ(listedIds(table), (std::vector<pid_t>{100, 200, 90000, 90001}));
        testCase.then(proc);
        EXPECT_EQ(listedIds(table), testCase.expected);
        EXPECT_EQ(listedIds(table), testCase.expected);
    }
}

// A deleted program keeps its path, and so does a deleted working folder;
// where the link cannot be read, the kernel's command name and the arguments,
// with the working folder they may name files from, are all there is. The
// working folder is read only along with the arguments.
TEST(LinuxProcessTableTest, ReadsAProcessWhoseProgramWasDeletedOrCannotBeRead) {
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    FakeProcess deleted{100, "/home/user/copy/blocked (deleted)", {"./blocked"}, "/s.scope"};
    deleted.workingFolder = "/home/user/copy";
    proc.add(deleted);
    FakeProcess hidden{200, "/opt/blocked/bin/blocked", {"blocked", "--x"}, "/s.scope"};
    hidden.hidesProgram = true;
    hidden.workingFolder = "/home/user (deleted)";
    proc.add(hidden);
    // None is a launcher whose arguments count, but one whose program is unknown.
    LinuxProcessTable table(folder.path(), [](const auto&) { return ProgramArguments::ignored; });

    for (int look = 0; look < 3; ++look) {
        auto listed = byId(table);
        ASSERT_EQ(listed.size(), 2U);
        EXPECT_EQ(*listed.at(100),
                  (RunningProcess{
                      100, ::geteuid(), 1000, "/home/user/copy/blocked", "/s.scope", {}, std::nullopt, "blocked", {}}));
        EXPECT_EQ(
            *listed.at(200),
            (RunningProcess{
                200, ::geteuid(), 1000, "", "/s.scope", {"blocked", "--x"}, std::nullopt, "blocked", "/home/user"}));
    }

    // It execs another program: its command name and arguments tell.
    hidden.executable = "/usr/bin/other";
    hidden.arguments = {"other"};
    proc.write(hidden);
    table.checkProgramsAtNextLook();
    const auto listed = byId(table);
    EXPECT_EQ(listed.at(200)->command, "other");
    EXPECT_EQ(listed.at(200)->arguments, std::vector<std::string>{"other"});
}

// A copy of a program, deleted once it runs: its link ends in " (deleted)".
TEST(LinuxProcessTableTest, ReadsARealProcessWhoseProgramWasDeletedByThePathItHad) {
    testing::TemporaryFolder folder;
    const auto copy = folder / "tidewell-deleted-sleeper";
    std::filesystem::copy_file("/bin/sleep", copy);
    testing::SpawnedChild child({copy.string(), "600"});
    ASSERT_GT(child.pid(), 0);
    const auto exe = "/proc/" + std::to_string(child.pid()) + "/exe";
    ASSERT_TRUE(testing::holdsWithin(std::chrono::seconds(10), [&] {
        std::error_code error;
        return std::filesystem::read_symlink(exe, error) == copy;
    }));
    std::filesystem::remove(copy);

    LinuxProcessTable table;
    const auto listed = find(table, child.pid());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->executable, copy);
    EXPECT_EQ(listed->command, "tidewell-delete");
}

TEST(LinuxProcessTableTest, ASandboxRecordThatIsAPipeDoesNotStallTheScan) {
    testing::TemporaryFolder folder;
    testing::FakeProcFolder proc(folder.path());
    proc.add({100, "/usr/bin/bash", {"bash"}, "/session-2.scope"});
    std::filesystem::create_directories(folder / "100" / "root");
    ASSERT_EQ(::mkfifo((folder / "100" / "root" / ".flatpak-info").c_str(), 0600), 0);
    LinuxProcessTable table(folder.path());

    const auto processes = table.processes();
    ASSERT_EQ(processes.size(), 1U);
    EXPECT_EQ(processes.front()->flatpakApplication, std::nullopt);
}

TEST(LinuxProcessTableTest, TerminatesOnlyTheVeryProcessItListed) {
    testing::SpawnedChild child({"/bin/sleep", "600"});
    ASSERT_GT(child.pid(), 0);
    LinuxProcessTable table;
    const auto listed = find(table, child.pid());
    ASSERT_TRUE(listed);

    // A process that merely has its id (a later one, as after reuse) is refused.
    auto later = *listed;
    ++later.startTime;
    EXPECT_FALSE(table.isRunning(later));
    EXPECT_FALSE(table.terminate(later));
    auto otherUsers = *listed;
    otherUsers.user += 1;
    EXPECT_FALSE(table.terminate(otherUsers));
    EXPECT_TRUE(child.running());

    EXPECT_TRUE(table.terminate(*listed));
    const int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(table.isRunning(*listed));
}

}  // namespace
}  // namespace tidewell::platform
