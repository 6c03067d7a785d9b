#include "blocking/apps/ChosenAppLaunches.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "blocking/apps/MacRunningAppBlockingController.h"
#include "blocking/apps/ProcessTableRunningAppBlockingWorkspace.h"
#include "blocking/support/BlockedAppTesting.h"
#include "platform/appkit/LinuxProcessTable.h"
#include "platform/foundation/DesktopEntry.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "support/AsyncTesting.h"
#include "support/SpawnedChild.h"
#include "support/TemporaryFolder.h"

#include "support/platform/appkit/InMemoryProcessTable.h"
#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

extern char** environ;

namespace tidewell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

class ProcessTableWorkspaceTest : public ::testing::Test {
protected:
    ProcessTableWorkspaceTest() {
        environment.set("HOME", folder.path().string());
        environment.set("XDG_DATA_HOME", (folder / "data").string());
        environment.set("XDG_DATA_DIRS", (folder / "system").string());
        environment.set("PATH", (folder / "bin").string());
        std::filesystem::create_directories(folder / "data" / "applications");
        std::filesystem::create_directories(folder / "bin");
    }

    // A program of its own path, so that no other process on the machine runs it.
    std::filesystem::path installProgram(const std::string& name) {
        const auto program = folder / "bin" / name;
        std::filesystem::copy_file("/usr/bin/sleep", program);
        return std::filesystem::canonical(program);
    }

    void writeEntry(const std::string& id, const std::string& exec) {
        std::ofstream(folder / "data" / "applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec << "\n";
    }

    std::shared_ptr<ProcessTableRunningAppBlockingWorkspace> makeWorkspace(
        std::shared_ptr<platform::ProcessTable> table) {
        return ProcessTableRunningAppBlockingWorkspace::create(std::move(table), environment, std::nullopt, clock);
    }

    // A change to the viewer's entry in the system folder, and where the
    // viewer then runs: started from a terminal, or by the desktop from an entry.
    struct EntryChange {
        std::string name;
        std::function<void()> change;
        bool restarts = false;
        std::string controlGroup = "/user.slice/user-1000.slice/session-2.scope";
    };

    // Every way the entry may change, each of which leaves an app chosen from it blocked.
    std::vector<EntryChange> viewerEntryChanges() {
        const auto append = [this](const std::string& line) {
            std::ofstream(viewerEntry, std::ios::app) << line << "\n";
        };
        const auto hide = [this] {
            std::ofstream(folder / "data" / "applications" / viewerEntry.filename())
                << "[Desktop Entry]\nType=Application\nName=Viewer\nHidden=true\n";
        };
        const auto rename = [this] {
            std::filesystem::rename(viewerEntry, viewerEntry.parent_path() / "org.example.Renamed.desktop");
        };
        const auto remove = [this] { std::filesystem::remove(viewerEntry); };
        return {
            {"unchanged", [] {}},
            {"kept out of menus", [append] { append("NoDisplay=true"); }},
            {"hidden", [append] { append("Hidden=true"); }},
            {"shadowed by a hidden copy in the user's folder", hide},
            {"removed", remove},
            {"renamed", rename},
            {"renamed, and started from the desktop under its new name", rename, false,
             "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Renamed-42.scope"},
            {"kept out of menus, then a restart", [append] { append("NoDisplay=true"); }, true},
            {"hidden, then a restart", [append] { append("Hidden=true"); }, true},
            {"removed, then a restart", remove, true},
            {"renamed, then a restart", rename, true},
        };
    }

    // The viewer's entry as installed, with no copy in the user's folder.
    void installViewerEntry() {
        for (const auto& applications : {viewerEntry.parent_path(), folder / "data" / "applications"}) {
            std::filesystem::remove_all(applications);
            std::filesystem::create_directories(applications);
        }
        std::ofstream(viewerEntry) << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer --new-window %U\n";
    }

    // A selections file as older versions wrote it, with the viewer chosen and no launch.
    std::filesystem::path writeOlderSelections(const std::string& name) {
        const auto selections = folder / "selections" / (name + ".json");
        std::filesystem::create_directories(selections.parent_path());
        std::ofstream(selections) << R"({"blocklists": {"focus": [{"addedAt": "2025-03-01T09:30:00Z", "appPath": ")"
                                  << viewerEntry.string()
                                  << R"(", "bundleIdentifier": "org.example.Viewer", "displayName": "Viewer"}]}})";
        return selections;
    }

    std::shared_ptr<MacAppBlockingSelectionStore> openSelections(const std::filesystem::path& file) {
        return std::make_shared<MacAppBlockingSelectionStore>(file, std::chrono::system_clock::time_point{},
                                                              platform::Logger("test", "MacAppBlocking", logs));
    }

    // What Tidewell's start does first: the chosen apps' launches are read and remembered.
    void rememberLaunchesAtStart(platform::MainActor& mainActor,
                                 const std::shared_ptr<MacAppBlockingSelectionStore>& store) {
        mainActor.spawn(rememberChosenAppLaunches(store, MacInstalledAppStore::searchRoots(environment), std::nullopt));
        ASSERT_TRUE(testing::runUntilOutOfWork(mainActor.context()));
    }

    // Blocks what the store holds, and expects the viewer ended where the change says it runs.
    void expectChosenViewerEnded(const MacAppBlockingSelectionStore& store, const std::filesystem::path& viewer,
                                 const EntryChange& change) {
        const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
        const auto controller = MacRunningAppBlockingController::create(
            makeWorkspace(table), platform::Logger("test", "MacAppBlocking", logs));
        controller->apply(store.apps("focus"));
        expectViewerEndedAtTheNextLook(*table, viewer, change);
    }

    // Starts the viewer where the change says, and expects it asked to quit once at the next look.
    void expectViewerEndedAtTheNextLook(platform::InMemoryProcessTable& table, const std::filesystem::path& viewer,
                                        const EntryChange& change) {
        table.start({10, 1000, 1, viewer, change.controlGroup, {"viewer", "--new-window"}, std::nullopt, "viewer", {}});
        clock.advance(ProcessTableRunningAppBlockingWorkspace::refreshInterval);
        EXPECT_EQ(table.terminationRequests, (std::map<pid_t, int>{{10, 1}}));
    }

    std::vector<std::string> runningIds(ProcessTableRunningAppBlockingWorkspace& workspace) {
        std::vector<std::string> ids;
        for (const auto& application : workspace.runningApplications()) ids.push_back(*application->bundleIdentifier());
        return ids;
    }

    testing::TemporaryFolder folder;
    const std::filesystem::path viewerEntry = folder / "system" / "applications" / "org.example.Viewer.desktop";
    platform::InMemoryProcessEnvironment environment;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
};

// Starts the entry's command as a desktop would, without a shell. One that
// blocks every signal keeps any signal sent to it pending, so that a look at
// it shows each signal it was sent, however soon after.
pid_t launch(const std::filesystem::path& entry, bool blocksSignals = false) {
    std::istringstream words(*platform::DesktopEntry::read(entry)->value("Exec"));
    std::vector<std::string> arguments{std::istream_iterator<std::string>(words), {}};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    if (blocksSignals) {
        sigset_t all;
        ::sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &all);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv.front(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

// Whether a process launched blocking every signal has been sent none: none
// pending, nor stopped or ended by one that cannot be blocked.
bool sentNoSignal(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(status, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        value >> fields[line.substr(0, colon)];
    }
    const auto none = [](const std::string& mask) {
        return !mask.empty() && mask.find_first_not_of('0') == std::string::npos;
    };
    const auto& state = fields["State"];
    return none(fields["SigPnd"]) && none(fields["ShdPnd"]) && !state.empty() &&
           std::string_view("RSD").find(state.front()) != std::string_view::npos;
}

bool stillRunning(pid_t pid) {
    return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

TEST_F(ProcessTableWorkspaceTest, ProgramStartedFromABlockedEntryIsTerminatedAtTheNextTick) {
    const auto sleeper = installProgram("tidewell-test-sleeper");
    writeEntry("org.example.Sleeper", sleeper.string() + " 600");
    writeEntry("org.example.Other", (folder / "bin" / "other").string());
    const auto workspace = makeWorkspace(std::make_shared<platform::LinuxProcessTable>());
    const auto controller =
        MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));

    const pid_t unblocked = launch(folder / "data" / "applications" / "org.example.Sleeper.desktop");
    ASSERT_GT(unblocked, 0);
    EXPECT_THAT(runningIds(*workspace), ElementsAre("org.example.Sleeper"));
    controller->apply({blockedApp("org.example.Other")});
    clock.advance(ProcessTableRunningAppBlockingWorkspace::refreshInterval);
    EXPECT_TRUE(stillRunning(unblocked));

    controller->apply({blockedApp("org.example.Sleeper")});
    int status = 0;
    ASSERT_EQ(::waitpid(unblocked, &status, 0), unblocked);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    // Started again while blocking lasts: the next refresh tick finds it.
    const pid_t relaunched = launch(folder / "data" / "applications" / "org.example.Sleeper.desktop");
    ASSERT_GT(relaunched, 0);
    EXPECT_TRUE(stillRunning(relaunched));
    clock.advance(ProcessTableRunningAppBlockingWorkspace::refreshInterval);
    ASSERT_EQ(::waitpid(relaunched, &status, 0), relaunched);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Hiding is not offered here, so terminating is no failure to log.
    EXPECT_THAT(logs->messages(), IsEmpty());

    // Once blocking ends, ticks stop and the program is left alone.
    controller->apply({});
    const pid_t afterwards = launch(folder / "data" / "applications" / "org.example.Sleeper.desktop");
    ASSERT_GT(afterwards, 0);
    clock.advance(10 * ProcessTableRunningAppBlockingWorkspace::refreshInterval);
    EXPECT_TRUE(stillRunning(afterwards));
    ::kill(afterwards, SIGKILL);
    ::waitpid(afterwards, nullptr, 0);
}

// Two entries start one program with arguments of their own, as a launcher
// and one of its games do: the table the app reads gives each process its
// arguments, and only the chosen one's process is asked to quit.
TEST_F(ProcessTableWorkspaceTest, OfTwoEntriesOfOneProgramOnlyTheChosenOnesProcessIsTerminated) {
    const auto launcher = installProgram("tidewell-test-launcher");
    writeEntry("org.example.Launcher", launcher.string() + " 600");
    writeEntry("org.example.LauncherGame", launcher.string() + " 601");
    const auto workspace = makeWorkspace(
        std::make_shared<platform::LinuxProcessTable>("/proc", DesktopEntryProcessMatcher::argumentsOfProgramAt));
    const auto controller =
        MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));
    const pid_t client = launch(folder / "data" / "applications" / "org.example.Launcher.desktop", true);
    const pid_t game = launch(folder / "data" / "applications" / "org.example.LauncherGame.desktop");
    ASSERT_GT(client, 0);
    ASSERT_GT(game, 0);

    controller->apply({blockedApp("org.example.LauncherGame")});
    int status = 0;
    const bool gameEnded = testing::holdsWithin(10s, [&] { return ::waitpid(game, &status, WNOHANG) == game; });
    EXPECT_TRUE(gameEnded && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    clock.advance(ProcessTableRunningAppBlockingWorkspace::refreshInterval);
    EXPECT_TRUE(sentNoSignal(client));
    // Only children not yet waited for: their ids cannot have passed to another process.
    for (const pid_t pid : gameEnded ? std::vector<pid_t>{client} : std::vector<pid_t>{client, game}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// On the clock's whole seconds, however far into one the observer comes: the
// menu-bar refresh ticks there too, so the two share a wake-up.
TEST_F(ProcessTableWorkspaceTest, LooksAgainOnTheClocksWholeSeconds) {
    using namespace std::chrono_literals;
    const auto workspace = makeWorkspace(std::make_shared<platform::InMemoryProcessTable>(1000, 500));
    clock.advance(1300ms);
    int looks = 0;
    const auto token = workspace->addActivationObserver([&] { ++looks; });
    const struct {
        platform::Clock::Duration step;
        int looks;
    } steps[] = {{699ms, 0}, {1ms, 1}, {999ms, 1}, {1ms, 2}};
    for (const auto& [step, expected] : steps) {
        clock.advance(step);
        EXPECT_EQ(looks, expected);
    }
    workspace->removeActivationObserver(token);
    clock.advance(5s);
    EXPECT_EQ(looks, 2);
}

// The same processes are matched again once the installed entries change.
TEST_F(ProcessTableWorkspaceTest, AnEntryInstalledWhileNothingStartsIsMatchedAtTheNextLook) {
    const auto viewer = installProgram("viewer");
    const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
    table->start({10, 1000, 1, viewer, "/user.slice/user-1000.slice/session-2.scope", {}, std::nullopt, {}, {}});
    const auto workspace = makeWorkspace(table);
    EXPECT_THAT(runningIds(*workspace), IsEmpty());
    EXPECT_THAT(runningIds(*workspace), IsEmpty());

    const auto applications = folder / "data" / "applications";
    const auto before = std::filesystem::last_write_time(applications);
    writeEntry("org.example.Viewer", viewer.string());
    // The folder's time moves in coarse steps; one written this soon may not show it.
    std::filesystem::last_write_time(applications, before + 1s);
    EXPECT_THAT(runningIds(*workspace), ElementsAre("org.example.Viewer"));
}

// Only what changed between two looks is matched again: a process that execs
// another program, and one given the id of a process that ended, are matched
// afresh, whatever the earlier one was matched to.
TEST_F(ProcessTableWorkspaceTest, AProcessThatChangedOrTookAnEndedOnesIdIsMatchedAfresh) {
    const auto viewer = installProgram("viewer");
    const auto editor = installProgram("editor");
    const auto shell = installProgram("shell");
    writeEntry("org.example.Viewer", viewer.string());
    writeEntry("org.example.Editor", editor.string());
    const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
    const auto run = [&](pid_t pid, const std::filesystem::path& program, std::uint64_t startTime) {
        table->end(pid);
        table->start({pid, 1000, startTime, program, "/user.slice/session-2.scope", {}, std::nullopt, {}, {}});
    };
    run(10, viewer, 1);
    run(20, shell, 1);
    const auto workspace = makeWorkspace(table);
    const struct {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> running;
    } steps[] = {
        {"started", [] {}, {"org.example.Viewer"}},
        {"the viewer ends and a shell gets its id", [&] { run(10, shell, 2); }, {}},
        {"a shell execs the viewer", [&] { run(20, viewer, 1); }, {"org.example.Viewer"}},
        {"which execs the editor", [&] { run(20, editor, 1); }, {"org.example.Editor"}},
        {"a viewer starts under a lower id", [&] { run(5, viewer, 3); }, {"org.example.Viewer", "org.example.Editor"}},
        {"the editor ends", [&] { table->end(20); }, {"org.example.Viewer"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_THAT(runningIds(*workspace), ::testing::UnorderedElementsAreArray(step.running));
        EXPECT_THAT(runningIds(*workspace), ::testing::UnorderedElementsAreArray(step.running));
    }
}

// A process that execs an entry's program long after it started (a shell
// wrapper, here told when to through its input) is matched at the next look:
// the exec opens the program. So is the program however it runs: through the
// dynamic loader, at once or exec'd later, or from a copy deleted once started.
TEST_F(ProcessTableWorkspaceTest, ABlockedProgramIsMatchedHoweverItRunsAtTheNextLook) {
    constexpr std::string_view loader = "/lib64/ld-linux-x86-64.so.2";
    if (!std::filesystem::exists(loader)) GTEST_SKIP() << "no dynamic loader at " << loader;
    const auto sleeper = installProgram("tidewell-test-execed");
    writeEntry("org.example.Execed", sleeper.string() + " 600");
    const auto copy = folder / "copy" / sleeper.filename();
    std::filesystem::create_directories(copy.parent_path());
    struct Case {
        std::string name;
        std::vector<std::string> command;
        // Told to go on through its input; what its link shows once it went,
        // and the program it runs once loaded.
        bool waits;
        std::filesystem::path running;
        std::filesystem::path loaded;
        std::function<void()> afterStart = [] {};
    };
    const std::vector<Case> cases = {
        {"a shell wrapper that execs it",
         {"/bin/sh", "-c", "read line; exec " + sleeper.string() + " 600"},
         true,
         sleeper,
         sleeper},
        {"through the loader",
         {std::string(loader), sleeper.string(), "600"},
         false,
         std::filesystem::canonical(loader),
         sleeper},
        {"a shell wrapper that execs the loader with it",
         {"/bin/sh", "-c", "read line; exec " + std::string(loader) + ' ' + sleeper.string() + " 600"},
         true,
         std::filesystem::canonical(loader),
         sleeper},
        {"a copy of it deleted once started",
         {copy.string(), "600"},
         false,
         copy,
         copy,
         [&] { std::filesystem::remove(copy); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::copy_file(sleeper, copy, std::filesystem::copy_options::overwrite_existing);
        const auto workspace = makeWorkspace(
            std::make_shared<platform::LinuxProcessTable>("/proc", DesktopEntryProcessMatcher::argumentsOfProgramAt));
        testing::SpawnedChild child(testCase.command, testing::SpawnedChild::Input::piped);
        ASSERT_GT(child.pid(), 0);
        testCase.afterStart();
        if (testCase.waits) {
            for (int look = 0; look < 3; ++look) EXPECT_THAT(runningIds(*workspace), IsEmpty());
            ASSERT_TRUE(child.write("go\n"));
        }
        const auto process = "/proc/" + std::to_string(child.pid());
        ASSERT_TRUE(testing::holdsWithin(std::chrono::seconds(10), [&] {
            std::error_code error;
            auto target = std::filesystem::read_symlink(process + "/exe", error).string();
            if (target.ends_with(" (deleted)")) target.resize(target.size() - 10);
            std::ifstream maps(process + "/maps");
            const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
            return target == testCase.running && mapped.find(testCase.loaded.string()) != std::string::npos;
        }));
        EXPECT_THAT(runningIds(*workspace), ElementsAre("org.example.Execed"));
    }
}

// An interpreter that execs itself with an entry's script, long after it
// started, still runs the same program: opening the script has the next look
// check it, well before the sweep would. So does one that runs the script by
// a path relative to its working folder, as "cd <folder>; ./script" does. A
// script whose folder was replaced whole is watched again within a minute's looks.
TEST_F(ProcessTableWorkspaceTest, AnInterpreterThatExecsItselfWithAnEntrysScriptIsMatchedSoonAfter) {
    const auto scripts = folder / "scripts";
    const auto script = scripts / "tidewell-test-script";
    const auto ran = folder / "ran";
    std::filesystem::create_directories(scripts);
    std::ofstream(script) << "#!/usr/bin/python3\nimport sys, time\nopen(sys.argv[1], 'w').close()\ntime.sleep(600)\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    writeEntry("org.example.Script", script.string());
    struct Case {
        std::string name;
        // The folder it execs from, and what it execs.
        std::filesystem::path workingFolder;
        std::vector<std::string> command;
        bool replacesFolder = false;
        int looksAtMost = 1;
    };
    const std::vector<Case> cases = {
        {"by its path", folder.path(), {"/usr/bin/python3", script.string()}},
        {"by its first line, from its folder", scripts, {"./" + script.filename().string()}},
        {"from the folder above", folder.path(), {"/usr/bin/python3", "scripts/" + script.filename().string()}},
        {"after its folder was replaced", folder.path(), {"/usr/bin/python3", script.string()}, true, 62},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove(ran);
        const auto workspace = makeWorkspace(
            std::make_shared<platform::LinuxProcessTable>("/proc", DesktopEntryProcessMatcher::argumentsOfProgramAt));
        std::vector<std::string> command{
            "/usr/bin/python3", "-c",
            "import os, sys; sys.stdin.readline(); os.chdir(sys.argv[1]); os.execv(sys.argv[2], sys.argv[2:])",
            testCase.workingFolder.string()};
        command.insert(command.end(), testCase.command.begin(), testCase.command.end());
        command.push_back(ran.string());
        testing::SpawnedChild child(command, testing::SpawnedChild::Input::piped);
        ASSERT_GT(child.pid(), 0);
        for (int look = 0; look < 3; ++look) EXPECT_THAT(runningIds(*workspace), IsEmpty());
        // Moved aside, and a copy moved in, as an upgrade may swap a folder.
        if (testCase.replacesFolder) {
            std::filesystem::copy(scripts, scripts.string() + ".new");
            std::filesystem::rename(scripts, scripts.string() + ".old");
            std::filesystem::rename(scripts.string() + ".new", scripts);
            // The copy's own read of the script is an open, seen by the looks before the exec.
            for (int look = 0; look < 2; ++look) EXPECT_THAT(runningIds(*workspace), IsEmpty());
        }

        ASSERT_TRUE(child.write("go\n"));
        ASSERT_TRUE(testing::holdsWithin(std::chrono::seconds(10), [&] { return std::filesystem::exists(ran); }));
        int looks = 1;
        while (runningIds(*workspace).empty() && looks < testCase.looksAtMost) ++looks;
        EXPECT_THAT(runningIds(*workspace), ElementsAre("org.example.Script")) << "after " << looks << " looks";
    }
}

// However an entry comes to name a running program, the next look matches it,
// even when its folder's time stays the same.
TEST_F(ProcessTableWorkspaceTest, AnEntryChangedInAnyWayIsMatchedAtTheNextLook) {
    const auto viewer = installProgram("viewer");
    const auto applications = folder / "data" / "applications";
    const auto system = folder / "system" / "applications";
    struct Case {
        std::string name;
        std::function<void()> change;
        std::string matched = "org.example.Viewer";
    };
    const std::vector<Case> cases = {
        {"rewritten in place", [&] { writeEntry("org.example.Viewer", viewer.string()); }},
        {"replaced by a rename",
         [&] {
             std::ofstream(applications / "new.tmp")
                 << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << viewer.string() << "\n";
             std::filesystem::rename(applications / "new.tmp", applications / "org.example.Viewer.desktop");
         }},
        {"in a folder made after the first look",
         [&] {
             std::filesystem::create_directories(system);
             std::ofstream(system / "org.example.SystemViewer.desktop")
                 << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" << viewer.string() << "\n";
         },
         "org.example.SystemViewer"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(system);
        writeEntry("org.example.Viewer", (folder / "bin" / "other").string());
        const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
        table->start({10, 1000, 1, viewer, "/user.slice/user-1000.slice/session-2.scope", {}, std::nullopt, {}, {}});
        const auto workspace = makeWorkspace(table);
        EXPECT_THAT(runningIds(*workspace), IsEmpty());
        EXPECT_THAT(runningIds(*workspace), IsEmpty());

        const auto before = std::filesystem::last_write_time(applications);
        testCase.change();
        std::filesystem::last_write_time(applications, before);
        EXPECT_THAT(runningIds(*workspace), ElementsAre(testCase.matched));
        EXPECT_THAT(runningIds(*workspace), ElementsAre(testCase.matched));
    }
}

// An application chosen from its entry stays blocked however the entry
// changes afterwards, also across a restart: its program is the same program.
TEST_F(ProcessTableWorkspaceTest, AChosenAppStaysBlockedHoweverItsEntryChanges) {
    const auto viewer = installProgram("viewer");
    for (const auto& change : viewerEntryChanges()) {
        SCOPED_TRACE(change.name);
        installViewerEntry();
        const auto selections = folder / "selections" / (change.name + ".json");
        auto store = openSelections(selections);
        const auto chosen = MacBlockedApp::fromAppBundle(viewerEntry, {}, std::nullopt);
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(store->add(*chosen, "focus"));
        auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
        auto workspace = makeWorkspace(table);
        auto controller =
            MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));
        controller->apply(store->apps("focus"));

        change.change();
        if (change.restarts) {
            controller.reset();
            workspace.reset();
            store = openSelections(selections);
            table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
            workspace = makeWorkspace(table);
            controller =
                MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));
            controller->apply(store->apps("focus"));
        }
        expectViewerEndedAtTheNextLook(*table, viewer, change);
    }
}

// An app chosen before its launch was kept, as older files hold it, learns
// what its entry names once the blocker reads the entry; hiding the entry
// afterwards, even across a restart, leaves it blocked.
TEST_F(ProcessTableWorkspaceTest, AnAppFromAnOlderFileLearnsWhatItsEntryNamesWhenTheEntryIsRead) {
    const auto viewer = installProgram("viewer");
    const auto entry = folder / "data" / "applications" / "org.example.Viewer.desktop";
    writeEntry("org.example.Viewer", "viewer --new-window");
    const auto selections = folder / "Tidewell" / "MacAppBlockingSelections.json";
    std::filesystem::create_directories(selections.parent_path());
    std::ofstream(selections) << R"({"blocklists": {"focus": [{"addedAt": "2025-03-01T09:30:00Z", "appPath": ")"
                              << entry.string()
                              << R"(", "bundleIdentifier": "org.example.Viewer", "displayName": "Viewer"}]}})";
    const auto open = [&] {
        return std::make_shared<MacAppBlockingSelectionStore>(selections, std::chrono::system_clock::time_point{},
                                                              platform::Logger("test", "MacAppBlocking", logs));
    };
    {
        const auto store = open();
        ASSERT_EQ(store->apps("focus").size(), 1u);
        EXPECT_EQ(store->apps("focus")[0].launch, std::nullopt);
        const auto workspace = makeWorkspace(std::make_shared<platform::InMemoryProcessTable>(1000, 500));
        workspace->onInstalledAppsRead = [&](const std::vector<MacBlockedApp>& apps) {
            ASSERT_TRUE(store->rememberLaunches(apps));
        };
        const auto controller =
            MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));
        controller->apply(store->apps("focus"));
        EXPECT_EQ(store->apps("focus")[0].launch, DesktopEntryLaunch{.exec = "viewer --new-window"});
    }

    std::ofstream(entry, std::ios::app) << "Hidden=true\n";
    const auto store = open();
    const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
    const auto controller =
        MacRunningAppBlockingController::create(makeWorkspace(table), platform::Logger("test", "MacAppBlocking", logs));
    controller->apply(store->apps("focus"));
    table->start(
        {10, 1000, 1, viewer, "/user.slice/user-1000.slice/session-2.scope", {"viewer"}, std::nullopt, "viewer", {}});
    clock.advance(ProcessTableRunningAppBlockingWorkspace::refreshInterval);
    EXPECT_EQ(table->terminationRequests, (std::map<pid_t, int>{{10, 1}}));
}

// A selection from an older file names no launch: Tidewell's start reads its
// entry and remembers it, so the app stays blocked when the entry is then
// hidden, removed or renamed before anything blocked it.
TEST_F(ProcessTableWorkspaceTest, AnAppFromAnOlderFileLearnsItsLaunchAtStartBeforeItsEntryChanges) {
    const auto viewer = installProgram("viewer");
    platform::MainActor mainActor;
    for (const auto& change : viewerEntryChanges()) {
        SCOPED_TRACE(change.name);
        installViewerEntry();
        const auto selections = writeOlderSelections(change.name);
        auto store = openSelections(selections);
        rememberLaunchesAtStart(mainActor, store);

        change.change();
        if (change.restarts) store = openSelections(selections);
        expectChosenViewerEnded(*store, viewer, change);
    }
}

// A selection from an older file whose entry is already hidden (deleted) when
// Tidewell first starts learns its launch from the entry's file, which is
// still there, and stays blocked, also after a restart.
TEST_F(ProcessTableWorkspaceTest, AnAppFromAnOlderFileWhoseEntryIsHiddenBeforeTheStartLearnsItsLaunchFromTheEntry) {
    const auto viewer = installProgram("viewer");
    platform::MainActor mainActor;
    for (const auto& change : viewerEntryChanges()) {
        installViewerEntry();
        const auto selections = writeOlderSelections(change.name);
        change.change();
        // Removed or renamed: no file is left to learn from.
        if (!std::filesystem::exists(viewerEntry)) continue;
        SCOPED_TRACE(change.name);
        auto store = openSelections(selections);
        rememberLaunchesAtStart(mainActor, store);
        if (change.restarts) store = openSelections(selections);
        expectChosenViewerEnded(*store, viewer, change);
    }
}

// A web app chosen: its browser's processes, also the one that shows the web
// app's window, are left running, and that is logged once.
TEST_F(ProcessTableWorkspaceTest, ABrowserIsLeftRunningForAWebAppItHostsAndThatIsLoggedOnce) {
    const auto browser = installProgram("chromium");
    writeEntry("chromium", browser.string() + " %U");
    writeEntry("chrome-abc-Default", "chromium --profile-directory=Default --app-id=abc");
    const std::string scopes = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const auto table = std::make_shared<platform::InMemoryProcessTable>(1000, 500);
    table->start({10, 1000, 1, browser, scopes + "app-gnome-chromium-1.scope", {"chromium"}, std::nullopt, {}, {}});
    table->start({11,
                  1000,
                  1,
                  browser,
                  scopes + "app-gnome-chrome\\x2dabc\\x2dDefault-2.scope",
                  {"chromium", "--profile-directory=Default", "--app-id=abc"},
                  std::nullopt,
                  {},
                  {}});
    table->start({12,
                  1000,
                  1,
                  browser,
                  "/user.slice/user-1000.slice/session-2.scope",
                  {"chromium", "--app-id=abc", "--profile-directory=Default"},
                  std::nullopt,
                  {},
                  {}});
    const auto workspace = makeWorkspace(table);
    std::vector<std::string> leftRunning;
    workspace->onHostedAppLeftRunning = [&](const std::string& id) { leftRunning.push_back(id); };
    const auto controller =
        MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));
    controller->apply({blockedApp("chrome-abc-Default")});
    clock.advance(ProcessTableRunningAppBlockingWorkspace::refreshInterval);
    EXPECT_TRUE(table->terminationRequests.empty());
    EXPECT_EQ(leftRunning, std::vector<std::string>{"chrome-abc-Default"});
}

TEST_F(ProcessTableWorkspaceTest, OnlyThisUsersProcessesOfBlockableEntriesAreEverSignalled) {
    constexpr uid_t user = 1000;
    constexpr pid_t self = 500;
    const auto game = installProgram("game");
    const auto shell = installProgram("gnome-shell");
    writeEntry("org.example.Game", "game --fullscreen");
    writeEntry("org.gnome.Shell", shell.string());
    const std::string scopes = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
    const auto table = std::make_shared<platform::InMemoryProcessTable>(user, self);
    table->start({10, user, 1, game, scopes + "app-gnome-org.example.Game-4242.scope", {}, std::nullopt, {}, {}});
    table->start(
        {11, user, 1, "/usr/bin/python3", scopes + "app-gnome-org.example.Game-4242.scope", {}, std::nullopt, {}, {}});
    table->start({12, user, 1, game, "/user.slice/user-1000.slice/session-2.scope", {}, std::nullopt, {}, {}});
    table->start({20, 1001, 1, game, "/user.slice/user-1001.slice/session-3.scope", {}, std::nullopt, {}, {}});
    table->start({21, 0, 1, game, "/system.slice/game.service", {}, std::nullopt, {}, {}});
    table->start({30, user, 1, shell, scopes + "app-gnome-org.gnome.Shell-99.scope", {}, std::nullopt, {}, {}});
    table->start({self, user, 1, game, scopes + "app-gnome-org.example.Game-4242.scope", {}, std::nullopt, {}, {}});
    const auto workspace = makeWorkspace(table);
    const auto controller =
        MacRunningAppBlockingController::create(workspace, platform::Logger("test", "MacAppBlocking", logs));

    // A selections file may name a protected entry; it still is never matched.
    controller->apply({blockedApp("org.example.Game"), blockedApp("org.gnome.Shell")});

    EXPECT_EQ(table->terminationRequests, (std::map<pid_t, int>{{10, 1}, {11, 1}, {12, 1}}));
    EXPECT_THAT(runningIds(*workspace), ElementsAre("org.example.Game"));
}

}  // namespace
}  // namespace tidewell
