/*
 * Checks how running processes are tied to installed desktop entries and to chosen applications.
 * MachineFixture writes entries and the programs they name into a temporary folder, then builds a
 * matcher from the entries MacInstalledAppStore discovers there plus any blocked applications it
 * is given. Each test lists FakeProcess cases, writes them into a FakeProcFolder, reads them back
 * through LinuxProcessTable, and compares the matcher's desktopId or ownership with an expected
 * entry id. The session-services test also checks appEnforcementNote on the chosen entry's
 * command, and the last test passes control-group paths straight to desktopIdOfControlGroup.
 */
#include "blocking/apps/AppEnforcementNote.h"
#include "blocking/apps/DesktopEntryProcessMatcher.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "platform/appkit/LinuxProcessTable.h"
#include "support/FakeProcFolder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace tidewell {
namespace {

using testing::FakeProcess;

// The user manager's app.slice prefix; tests append an app-... or snap... scope name to it so that
// the process's control group names an entry.
constexpr std::string_view appScopes = "/user.slice/user-1000.slice/user@1000.service/app.slice/";
// A scope under the same slice whose name follows neither pattern, so a process placed here can be
// matched only by its program and arguments, as if run from a terminal.
constexpr std::string_view terminal = "/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-7.scope";

// Installed entries and the programs they run, all inside one temporary folder
// that stands for the machine's root.
class MachineFixture {
public:
    MachineFixture() {
        // matcher() scans this folder for entries and hands the bin folder to the matcher, so both
        // must exist before any lookup.
        std::filesystem::create_directories(root_ / "applications");
        std::filesystem::create_directories(root_ / "bin");
        // Debian's chromium: a shell script that execs the browser itself.
        file("usr/bin/chromium", "#!/bin/sh\nexec " + path("usr/lib/chromium/chromium") + " \"$@\"\n");
        // Left empty, since the cases name it only by its path.
        file("usr/lib/chromium/chromium", "");
        file("bin/python3", "");
        file("bin/game", "");
        // Of these scripts, only notes.py and tasks.py belong to entries. share/other holds a
        // second notes.py, so a bare notes.py run from share/other must not match Notes (pid 117).
        file("share/notes/notes.py", "");
        file("share/tasks/tasks.py", "");
        file("share/other/other.py", "");
        file("share/other/notes.py", "");
        file("share/other/other.sh", "");
        file("share/shellapp/app.sh", "");
        file("share/tool/tool.pl", "");
        file("opt/planner/planner.jar", "");
        // These programs sit in bin, the folder passed to the matcher, so entries that name them
        // bare point at files here. For example, Game's "game" is bin/game, and a process running
        // bin/game matches Game (pid 130).
        for (const auto* program : {"steam", "electron", "gnome-keyring-daemon", "tidewell"})
            file(std::string("bin/") + program, "");
        // A script holding only its interpreter line, so a process running it shows up as /bin/sh
        // with the script's path as its first argument.
        file("bin/xdg-open", "#!/bin/sh\n");
        // Two packages for the single electron program, so entries A and B differ only in the file
        // they pass it.
        file("opt/a/a.asar", "");
        file("opt/b/b.asar", "");
        file("opt/other/other.jar", "");
        // path() yields absolute paths inside the temporary root, so entries that name an absolute
        // program still point into this machine.
        entry("chromium", "Exec=" + path("usr/bin/chromium") + " %U");
        // The interpreter is named bare and the script by its absolute path, so the matcher has to
        // look past python3 to the script.
        entry("org.example.Notes", "Exec=python3 " + path("share/notes/notes.py"));
        // A script named relative to the folder the entry runs it in.
        entry("org.example.Tasks", "Exec=python3 tasks.py\nPath=" + path("share/tasks"));
        // perl and java are not created in bin; processes for these entries run executables
        // outside the machine and match through their script or jar argument.
        entry("org.example.Tool", "Exec=perl -w " + path("share/tool/tool.pl"));
        entry("org.example.Planner", "Exec=java -jar " + path("opt/planner/planner.jar"));
        // The program here is game, not env; a process of /usr/bin/env itself (pid 125) matches
        // nothing.
        entry("org.example.Game", "Exec=env GAME_MODE=1 game --fullscreen");
        // Entries that start one program another entry starts too.
        entry("chrome-agimnkijcaahngcdmfeangaknmldooml-Default",
              "Exec=chromium --profile-directory=Default --app-id=agimnkijcaahngcdmfeangaknmldooml");
        entry("steam", "Exec=steam %U");
        entry("steam-game-70", "Exec=steam steam://rungameid/70");
        entry("org.example.A", "Exec=electron " + path("opt/a/a.asar") + " %U");
        entry("org.example.B", "Exec=electron " + path("opt/b/b.asar") + " %U");
        entry("org.example.C", "Exec=electron --app-id=c");
        // Exactly Game's Exec, so a process of bin/game could belong to either entry.
        entry("org.example.GameCopy", "Exec=env GAME_MODE=1 game --fullscreen");
        // Entries that start a program no application owns.
        entry("example-site", "Exec=xdg-open https://example.com/");
        // Together with example-site and tidewell-handler, these start programs whose processes
        // the chosen-app test expects never to be assigned to the entry, even when it is chosen.
        entry("org.example.Keyring", "Exec=gnome-keyring-daemon --start --foreground");
        entry("tidewell-handler", "Exec=tidewell %u");
        entry("org.example.ShellApp", "Exec=sh " + path("share/shellapp/app.sh"));
        // A Flatpak application whose only entry has an id of its own.
        entry("com.example.Paint.Viewer",
              "Exec=/usr/bin/flatpak run --branch=stable --command=paint com.example.Paint @@u %u @@\n"
              "X-Flatpak=com.example.Paint");
        // One entry per snap application. For {"office", "calc"} the id is office_calc, Exec runs
        // /snap/bin/office.calc, and X-SnapInstanceName is office. For {"chatty", "chatty"} the
        // two names agree, so Exec runs /snap/bin/chatty. The test processes run /snap/<snap>/...
        // paths that no Exec names, so only their scope ties them here.
        for (const auto& [snap, application] : std::vector<std::pair<std::string, std::string>>{
                 {"chatty", "chatty"}, {"office", "writer"}, {"office", "calc"}}) {
            entry(snap + '_' + application,
                  std::string("Exec=env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/") + snap + '_' +
                      application + ".desktop /snap/bin/" + (snap == application ? snap : snap + '.' + application) +
                      " %U\nX-SnapInstanceName=" + snap);
        }
    }

    // Absolute path of a file inside the temporary root, used both for entry lines and for fake
    // processes' executables and arguments.
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // The process as run from one of the machine's folders.
    FakeProcess within(const std::string& folder, FakeProcess process) const {
        // Only the working folder changes. Relative script arguments such as ./notes.py are
        // resolved against it, and a process left without one (pid 116) matches nothing.
        process.workingFolder = path(folder);
        return process;
    }

    // Builds a fresh matcher on every call by rediscovering the entries, so each case's blocked
    // apps stand alone.
    DesktopEntryProcessMatcher matcher(const std::vector<MacBlockedApp>& blockedApps = {}) const {
        std::vector<MacBlockedApp> installed;
        // discoverEntries is given the folders to scan, an empty optional and a callback that
        // always answers false; only the app part of each discovered entry is kept.
        for (auto& entry :
             MacInstalledAppStore::discoverEntries({root_ / "applications"}, std::nullopt, [] { return false; }))
            installed.push_back(std::move(entry.app));
        // Blocked apps first, installed entries second. The second test checks that a blocked app
        // wins over an installed entry naming the same program.
        return DesktopEntryProcessMatcher(blockedApps, installed, path("bin"));
    }

private:
    // Creates missing parent folders first, so nested paths like share/notes/notes.py can be
    // written directly.
    void file(const std::string& relative, const std::string& contents) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        // The temporary ofstream flushes and closes at the end of the statement, so the file is
        // complete before discovery reads it.
        std::ofstream(root_ / relative) << contents;
    }

    void entry(const std::string& id, const std::string& lines) {
        // A minimal header whose Name is the id itself; lines carries the extra keys one per line,
        // e.g. "Exec=python3 tasks.py\nPath=...".
        file("applications/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + id + '\n' + lines + '\n');
    }

    // Declared before root_, so it is constructed first. root_'s initializer reads its path, and
    // swapping the two would read a folder not yet made.
    testing::TemporaryFolder folder_;
    std::filesystem::path root_ = folder_.path();
};

// An application chosen while its entry named `exec`, with no entry of its id installed now.
MacBlockedApp chosenLaunching(std::string exec) {
    // No entry with the id org.example.Old is installed, so a process can match it only through
    // this app's launch command or a scope naming the id.
    MacBlockedApp app{"org.example.Old", "Old", std::nullopt, std::nullopt, {}};
    // Only exec is set; the launch's other fields keep their defaults.
    app.launch = DesktopEntryLaunch{.exec = std::move(exec)};
    return app;
}

// Neither its program's link nor its arguments shown: the kernel's name only.
FakeProcess unreadable(FakeProcess process) {
    // Unlike the first test's hidden lambda, this also empties the arguments, leaving the table
    // only the kernel's name.
    process.hidesProgram = true;
    process.arguments.clear();
    return process;
}

// Reads each case's process as the process table shows it, and checks it
// under the case's name.
template <class Case, class Check>
void checkEachProcess(const std::vector<Case>& cases, const Check& check) {
    // Every case is written before the table is read once, so all cases see the same process list.
    testing::TemporaryFolder procFolder;
    testing::FakeProcFolder proc(procFolder.path());
    // Pids in one list must differ, because each case below finds its own process by pid.
    for (const auto& testCase : cases) proc.add(testCase.process);
    platform::LinuxProcessTable table(proc.root());
    const auto& processes = table.processes();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // processes holds pointers, hence the projection through -> and the double dereference
        // below.
        const auto process =
            std::ranges::find(processes, testCase.process.pid, [](const auto& each) { return each->pid; });
        // ASSERT returns from checkEachProcess itself, so a missing process also skips every later
        // case.
        ASSERT_NE(process, processes.end());
        check(testCase, **process);
    }
}

// Nothing is blocked here: each process's desktopId should name the installed entry it comes from,
// or nothing.
TEST(DesktopEntryProcessMatcherTest, ProcessesStartedThroughWrappersAndSandboxesFindTheirEntry) {
    MachineFixture machine;
    const auto chromium = machine.path("usr/lib/chromium/chromium");
    const auto python = machine.path("bin/python3");
    // Appended to snap scopes after snap.<snap>.<app>; the matcher must see past it.
    const std::string snapUuid = "-2c4e6a7b-8f1d-4c2a-9e3b-123456789abc.scope";
    // The loader as the kernel reports it; cases pass the real program as an argument. For pid
    // 173, --library-path /opt/lib and --argv0 x come first, so the program is /tmp/game, and it
    // still matches Game.
    const std::string loader = "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2";
    // Keeps the arguments but hides the executable link, so the matcher must go by the first
    // argument or the kernel's name.
    const auto hidden = [](FakeProcess process) {
        process.hidesProgram = true;
        return process;
    };
    struct Case {
        // Pid 140 shows the Flatpak path: its fifth field names com.example.Paint, which the only
        // entry links through X-Flatpak even though its own id is com.example.Paint.Viewer. The
        // same field naming org.example.Uninstalled (pid 142) finds no entry.
        FakeProcess process;
        std::optional<std::string> expected;
    };
    // Each process lists pid, executable, arguments and control group. Worked example: pid 115
    // runs in share/other with ../notes/notes.py, which resolves to share/notes/notes.py and so to
    // org.example.Notes. Pid 117 runs notes.py from that same folder, which resolves to
    // share/other/notes.py; no entry names that file, so it gets nothing.
    const std::vector<Case> cases{
        // The wrapper script while it runs, under the shell its first line names.
        {{100, "/usr/bin/dash", {"/bin/sh", machine.path("usr/bin/chromium"), "--incognito"}, std::string(terminal)},
         "chromium"},
        // What it execs: another program of the same name.
        {{101, chromium, {chromium, "--incognito"}, std::string(terminal)}, "chromium"},
        // Its helpers, which rewrite their command line.
        {{102, chromium, {chromium + " --type=renderer --lang=en-US"}, std::string(terminal)}, "chromium"},
        // An interpreter running the entry's script, with options before it.
        {{110, python, {"python3", "-u", machine.path("share/notes/notes.py")}, std::string(terminal)},
         "org.example.Notes"},
        {{111, "/usr/bin/perl", {"/usr/bin/perl", "-w", machine.path("share/tool/tool.pl")}, std::string(terminal)},
         "org.example.Tool"},
        {{112,
          "/usr/lib/jvm/java-17/bin/java",
          {"java", "-jar", machine.path("opt/planner/planner.jar")},
          std::string(terminal)},
         "org.example.Planner"},
        // The entry's script by a path relative to the interpreter's working
        // folder, as "cd <folder>; ./notes.py" runs it.
        {machine.within("share/notes", {113, python, {"/usr/bin/python3", "./notes.py"}, std::string(terminal)}),
         "org.example.Notes"},
        {machine.within("share", {114, python, {"python3", "-u", "notes/notes.py"}, std::string(terminal)}),
         "org.example.Notes"},
        {machine.within("share/other", {115, python, {"python3", "../notes/notes.py"}, std::string(terminal)}),
         "org.example.Notes"},
        // The script of an entry that names it relative to its own folder,
        // started from the entry or by its path.
        {machine.within("share/tasks", {126, python, {"python3", "tasks.py"}, std::string(terminal)}),
         "org.example.Tasks"},
        {{127, python, {"python3", machine.path("share/tasks/tasks.py")}, std::string(terminal)}, "org.example.Tasks"},
        // From an unknown working folder, or naming another file from the one it has.
        {{116, python, {"python3", "./notes.py"}, std::string(terminal)}, std::nullopt},
        {machine.within("share/other", {117, python, {"python3", "notes.py"}, std::string(terminal)}), std::nullopt},
        {machine.within("share/notes", {118, python, {"python3", "other.py"}, std::string(terminal)}), std::nullopt},
        // The same interpreters running anything else are no application.
        {{120, python, {"python3", machine.path("share/other/other.py")}, std::string(terminal)}, std::nullopt},
        {{121, python, {"python3"}, std::string(terminal)}, std::nullopt},
        {{122, python, {"python3", "-m", "http.server"}, std::string(terminal)}, std::nullopt},
        {{123,
          "/usr/lib/jvm/java-17/bin/java",
          {"java", "-jar", machine.path("opt/other/other.jar")},
          std::string(terminal)},
         std::nullopt},
        {{124,
          "/usr/bin/dash",
          {"sh", machine.path("share/other/other.sh"), machine.path("usr/bin/chromium")},
          std::string(terminal)},
         std::nullopt},
        {{125, "/usr/bin/env", {"env", "GAME_MODE=1", "game"}, std::string(terminal)}, std::nullopt},
        // The entry's program behind "env NAME=value".
        {{130, machine.path("bin/game"), {"game", "--fullscreen"}, std::string(terminal)}, "org.example.Game"},
        // Flatpak: by the sandbox's own record, or by the scope it was started in.
        {{140, "/app/bin/paint", {"/app/bin/paint"}, std::string(terminal), "com.example.Paint"},
         "com.example.Paint.Viewer"},
        {{141,
          "/app/libexec/paint-render",
          {"paint-render"},
          std::string(appScopes) + "app-flatpak-com.example.Paint-4321.scope"},
         "com.example.Paint.Viewer"},
        {{142, "/app/bin/paint", {"/app/bin/paint"}, std::string(terminal), "org.example.Uninstalled"}, std::nullopt},
        // Snap: by the scope that names the snap and its application.
        {{150,
          "/snap/chatty/12/usr/lib/chatty/chatty-bin",
          {"chatty-bin"},
          std::string(appScopes) + "snap.chatty.chatty" + snapUuid},
         "chatty_chatty"},
        {{151,
          "/snap/office/3/lib/soffice.bin",
          {"soffice.bin"},
          std::string(appScopes) + "snap.office.calc" + snapUuid},
         "office_calc"},
        {{152, "/snap/other/1/bin/other", {"other"}, std::string(appScopes) + "snap.other.other" + snapUuid},
         std::nullopt},
        // A program deleted since it started: the entry's own, or a copy of it elsewhere.
        {{170, machine.path("bin/game") + " (deleted)", {"game"}, std::string(terminal)}, "org.example.Game"},
        {{171, "/home/user/copy/game (deleted)", {"./game"}, std::string(terminal)}, "org.example.Game"},
        // Run through the dynamic loader: its first argument after its options.
        {{172,
          loader,
          {"/lib64/ld-linux-x86-64.so.2", machine.path("bin/game"), "--fullscreen"},
          std::string(terminal)},
         "org.example.Game"},
        {{173, loader, {"ld.so", "--library-path", "/opt/lib", "--argv0", "x", "/tmp/game"}, std::string(terminal)},
         "org.example.Game"},
        {{174,
          loader,
          {"/lib64/ld-linux-x86-64.so.2", python, machine.path("share/notes/notes.py")},
          std::string(terminal)},
         "org.example.Notes"},
        {machine.within("share/notes",
                        {177, loader, {"/lib64/ld-linux-x86-64.so.2", python, "./notes.py"}, std::string(terminal)}),
         "org.example.Notes"},
        {{175, loader, {"/lib64/ld-linux-x86-64.so.2", "/usr/bin/bash"}, std::string(terminal)}, std::nullopt},
        {{176, loader, {"/lib64/ld-linux-x86-64.so.2", "--list"}, std::string(terminal)}, std::nullopt},
        // Its program's link hidden: the first argument names it, else the kernel's command name.
        {hidden({180, machine.path("bin/game"), {machine.path("bin/game"), "--fullscreen"}, std::string(terminal)}),
         "org.example.Game"},
        {hidden({181, "/home/user/copy/game", {"renamed"}, std::string(terminal)}), "org.example.Game"},
        {hidden({182, python, {"python3", machine.path("share/notes/notes.py")}, std::string(terminal)}),
         "org.example.Notes"},
        {hidden({183, "/usr/bin/bash", {"bash"}, std::string(terminal)}), std::nullopt},
        {hidden({184, "/usr/bin/less", {}, std::string(terminal)}), std::nullopt},
        // Desktop sessions' own processes.
        {{160, "/usr/bin/bash", {"bash"}, std::string(terminal)}, std::nullopt},
        {{161,
          "/usr/lib/systemd/systemd",
          {"/lib/systemd/systemd", "--user"},
          "/user.slice/user-1000.slice/user@1000.service/init.scope"},
         std::nullopt},
    };
    // A proc folder apart from the fixture's root, so process files and installed entries never
    // mix.
    testing::TemporaryFolder procFolder;
    testing::FakeProcFolder proc(procFolder.path());
    for (const auto& testCase : cases) proc.add(testCase.process);

    const auto matcher = machine.matcher();
    platform::LinuxProcessTable table(proc.root());
    std::map<pid_t, std::optional<std::string>> matched;
    // Keyed by pid, so each case finds its result whatever order the table lists processes in.
    for (const auto& process : table.processes()) matched[process->pid] = matcher.desktopId(*process);

    // Checked first because operator[] below would insert an empty result for a missing pid,
    // making a lost process look like an expected nullopt.
    ASSERT_EQ(matched.size(), cases.size());
    for (const auto& testCase : cases) {
        // This test's cases carry no names, so the pid and executable identify a failure.
        EXPECT_EQ(matched[testCase.process.pid], testCase.expected)
            << testCase.process.pid << ' ' << testCase.process.executable;
    }
}

// A blocked application is known by what its entry named when chosen, also
// with no entry left, and is taken over another entry that names the same
// program however the process was started; but a program's mere name never
// takes a process from the entry whose very program it runs.
TEST(DesktopEntryProcessMatcherTest, ABlockedAppIsKnownByWhatItsEntryNamedAndComesFirst) {
    MachineFixture machine;
    const auto game = machine.path("bin/game");
    // A scope naming the installed Game entry, to show a blocked app can claim a process even from
    // another entry's scope.
    const std::string fromGameEntry = std::string(appScopes) + "app-gnome-org.example.Game-7.scope";
    // A scope naming an id no installed file has; only a blocked app of that id can claim it.
    const std::string fromOldEntry = std::string(appScopes) + "app-gnome-org.example.Old-7.scope";
    struct Case {
        std::string name;
        std::vector<MacBlockedApp> blockedApps;
        FakeProcess process;
        std::optional<std::string> expected;
    };
    // Worked example: blocking chosenLaunching("game --fullscreen") gives org.example.Old even for
    // pid 13, whose scope names org.example.Game, because the blocked app's program comes first.
    // Blocking chosenLaunching("/gone/game") leaves pid 15 with Game, since only the base name
    // agrees and bin/game is Game's own program.
    const std::vector<Case> cases{
        {"nothing blocked", {}, {10, game, {"game"}, std::string(terminal)}, "org.example.Game"},
        {"nothing blocked, started from the other entry", {}, {11, game, {"game"}, fromGameEntry}, "org.example.Game"},
        {"the same program",
         {chosenLaunching("game --fullscreen")},
         {12, game, {"game"}, std::string(terminal)},
         "org.example.Old"},
        {"the same program, started from the other entry",
         {chosenLaunching("game --fullscreen")},
         {13, game, {"game"}, fromGameEntry},
         "org.example.Old"},
        {"an entry known by its id alone, started from it",
         {{"org.example.Old", "Old", std::nullopt, std::nullopt, {}}},
         {14, "/usr/bin/true", {"true"}, fromOldEntry},
         "org.example.Old"},
        {"a program of the same name only",
         {chosenLaunching("/gone/game")},
         {15, game, {"game"}, std::string(terminal)},
         "org.example.Game"},
        {"another program",
         {chosenLaunching("game")},
         {16, "/usr/bin/less", {"less"}, std::string(terminal)},
         std::nullopt},
    };
    // A new matcher per case, since each case carries its own blocked list.
    checkEachProcess(cases, [&machine](const Case& testCase, const platform::RunningProcess& process) {
        EXPECT_EQ(machine.matcher(testCase.blockedApps).desktopId(process), testCase.expected);
    });
}

// Entries that start one program, only one of them chosen: a process is the
// chosen one's only where it carries that entry's own arguments or the other
// entry starts the very same command; a browser goes only with its own entry,
// and the keyring, the openers, Tidewell and the user's shells never go.
TEST(DesktopEntryProcessMatcherTest, AChosenAppTakesOnlyItsOwnProcesses) {
    MachineFixture machine;
    // Chosen from its entry, with what the entry names to start it.
    const auto chosen = [&machine](const std::string& id) {
        // Builds the chosen app from the fixture's own entry file so that it carries that entry's
        // Exec; the dereference assumes the file parses.
        return *MacBlockedApp::fromAppBundle(machine.path("applications/" + id + ".desktop"), {}, std::nullopt);
    };
    // Game's Exec under the id org.example.Old, as an entry renamed after it was chosen.
    const auto renamed = chosenLaunching("game --fullscreen");
    const std::string webApp = "chrome-agimnkijcaahngcdmfeangaknmldooml-Default";
    const std::string appId = "--app-id=agimnkijcaahngcdmfeangaknmldooml";
    // The app-gnome-<id>-<n>.scope form; for example, scopeOf("steam") gives the app.slice prefix
    // followed by app-gnome-steam-7.scope.
    const auto scopeOf = [](const std::string& id) { return std::string(appScopes) + "app-gnome-" + id + "-7.scope"; };
    const auto browser = machine.path("usr/lib/chromium/chromium");
    const auto bin = [&machine](const std::string& name) { return machine.path("bin/" + name); };
    struct Case {
        std::string name;
        MacBlockedApp chosen;
        FakeProcess process;
        std::optional<std::string> expected;
        // Defaults to nullopt, so only the web-app window cases need to name it.
        std::optional<std::string> hosted{};
    };
    const std::vector<Case> cases{
        {"web app chosen: the browser started from its entry",
         chosen(webApp),
         {10, browser, {browser}, scopeOf("chromium")},
         "chromium"},
        {"web app chosen: the browser started from a terminal",
         chosen(webApp),
         {11, browser, {browser, "--incognito"}, std::string(terminal)},
         "chromium"},
        {"web app chosen: the browser's wrapper from a terminal",
         chosen(webApp),
         {12, "/usr/bin/dash", {"/bin/sh", machine.path("usr/bin/chromium")}, std::string(terminal)},
         "chromium"},
        {"web app chosen: its window, which is the browser, started from its entry",
         chosen(webApp),
         {13, browser, {browser, "--profile-directory=Default", appId}, scopeOf(webApp)},
         "chromium",
         webApp},
        {"web app chosen: its window, which is the browser, started from a terminal",
         chosen(webApp),
         {14, browser, {"chromium", "--profile-directory=Default", appId}, std::string(terminal)},
         "chromium",
         webApp},
        {"browser chosen: the browser from a terminal",
         chosen("chromium"),
         {15, browser, {browser}, std::string(terminal)},
         "chromium"},
        {"browser chosen: the browser started from a web app's entry",
         chosen("chromium"),
         {16, browser, {browser, "--profile-directory=Default", appId}, scopeOf(webApp)},
         "chromium"},
        {"game chosen: its launcher from its entry",
         chosen("steam-game-70"),
         {20, bin("steam"), {"steam"}, scopeOf("steam")},
         "steam"},
        {"game chosen: its launcher from a terminal",
         chosen("steam-game-70"),
         {21, bin("steam"), {"steam", "-silent"}, std::string(terminal)},
         "steam"},
        {"game chosen: the game started from its entry",
         chosen("steam-game-70"),
         {22, bin("steam"), {"steam", "steam://rungameid/70"}, scopeOf("steam-game-70")},
         "steam-game-70"},
        {"game chosen: the game started from a terminal",
         chosen("steam-game-70"),
         {23, bin("steam"), {"steam", "steam://rungameid/70"}, std::string(terminal)},
         "steam-game-70"},
        {"one runtime: the other app from its entry",
         chosen("org.example.A"),
         {30, bin("electron"), {"electron", machine.path("opt/b/b.asar")}, scopeOf("org.example.B")},
         "org.example.B"},
        {"one runtime: the other app from a terminal",
         chosen("org.example.A"),
         {31, bin("electron"), {"electron", machine.path("opt/b/b.asar")}, std::string(terminal)},
         "org.example.B"},
        {"one runtime: the chosen app",
         chosen("org.example.A"),
         {32, bin("electron"), {"electron", machine.path("opt/a/a.asar")}, std::string(terminal)},
         "org.example.A"},
        {"one runtime: a helper that names neither",
         chosen("org.example.A"),
         {33, bin("electron"), {bin("electron") + " --type=renderer"}, std::string(terminal)},
         std::nullopt},
        // A runtime runs the app its first path argument names, read from its working folder.
        {"one runtime: the chosen app from its folder", chosen("org.example.A"),
         machine.within("opt/a", {34, bin("electron"), {"electron", "./a.asar"}, std::string(terminal)}),
         "org.example.A"},
        {"one runtime: the chosen app by its bare name from its folder", chosen("org.example.A"),
         machine.within("opt/a", {35, bin("electron"), {"electron", "a.asar"}, std::string(terminal)}),
         "org.example.A"},
        {"one runtime: the chosen app with another entry's arguments",
         chosen("org.example.A"),
         {36, bin("electron"), {"electron", machine.path("opt/a/a.asar"), "--app-id=c"}, std::string(terminal)},
         "org.example.A"},
        {"one runtime: the chosen app with the other app after it",
         chosen("org.example.A"),
         {37,
          bin("electron"),
          {"electron", machine.path("opt/a/a.asar"), machine.path("opt/b/b.asar")},
          std::string(terminal)},
         "org.example.A"},
        {"one runtime: the chosen app after a module loaded first", chosen("org.example.A"),
         machine.within("opt/a",
                        {44, bin("electron"), {"electron", "-r", "preload", "./a.asar"}, std::string(terminal)}),
         "org.example.A"},
        {"one runtime: the chosen app after a module file loaded first",
         chosen("org.example.A"),
         {45,
          bin("electron"),
          {"electron", "--require", machine.path("opt/b/b.asar"), machine.path("opt/a/a.asar")},
          std::string(terminal)},
         "org.example.A"},
        {"one runtime: the other app from its folder", chosen("org.example.A"),
         machine.within("opt/b", {38, bin("electron"), {"electron", "b.asar"}, std::string(terminal)}),
         "org.example.B"},
        {"one runtime: the other app with the chosen one after it", chosen("org.example.A"),
         machine.within("opt/b", {39, bin("electron"), {"electron", "b.asar", "../a/a.asar"}, std::string(terminal)}),
         "org.example.B"},
        {"xdg-open chosen: another link opened",
         chosen("example-site"),
         {40, "/usr/bin/dash", {"/bin/sh", bin("xdg-open"), "https://tidewell.example/"}, std::string(terminal)},
         std::nullopt},
        {"xdg-open chosen: its own link, from its entry",
         chosen("example-site"),
         {41, "/usr/bin/dash", {"/bin/sh", bin("xdg-open"), "https://example.com/"}, scopeOf("example-site")},
         std::nullopt},
        {"keyring chosen: the keyring",
         chosen("org.example.Keyring"),
         {50, bin("gnome-keyring-daemon"), {"gnome-keyring-daemon", "--daemonize", "--login"}, std::string(terminal)},
         std::nullopt},
        {"keyring chosen: the keyring known by the kernel's name alone", chosen("org.example.Keyring"),
         unreadable({51, bin("gnome-keyring-daemon"), {"gnome-keyring-daemon"}, std::string(terminal)}), std::nullopt},
        {"Tidewell chosen: a second start",
         chosen("tidewell-handler"),
         {60, bin("tidewell"), {"tidewell"}, std::string(terminal)},
         std::nullopt},
        {"Tidewell chosen: the sign-in hand-over",
         chosen("tidewell-handler"),
         {61, bin("tidewell"), {"tidewell", "tidewell://auth?code=1"}, scopeOf("tidewell-handler")},
         std::nullopt},
        {"script app chosen: its script",
         chosen("org.example.ShellApp"),
         {70, "/usr/bin/dash", {"sh", machine.path("share/shellapp/app.sh")}, std::string(terminal)},
         "org.example.ShellApp"},
        {"script app chosen: its script in a restricted shell",
         chosen("org.example.ShellApp"),
         {74, "/usr/bin/bash", {"bash", "-r", machine.path("share/shellapp/app.sh")}, std::string(terminal)},
         "org.example.ShellApp"},
        {"script app chosen: a command its entry's scope runs",
         chosen("org.example.ShellApp"),
         {71, "/usr/bin/dash", {"sh", "-c", "sleep 9"}, scopeOf("org.example.ShellApp")},
         "org.example.ShellApp"},
        {"script app chosen: a terminal shell in its scope",
         chosen("org.example.ShellApp"),
         {72, "/usr/bin/bash", {"-bash"}, scopeOf("org.example.ShellApp")},
         std::nullopt},
        {"script app chosen: an interactive shell in its scope",
         chosen("org.example.ShellApp"),
         {73, "/usr/bin/bash", {"bash", "-i"}, scopeOf("org.example.ShellApp")},
         std::nullopt},
        {"renamed entry chosen: started from a terminal",
         renamed,
         {80, bin("game"), {"game"}, std::string(terminal)},
         "org.example.Old"},
        {"renamed entry chosen: started under its new name",
         renamed,
         {81, bin("game"), {"game", "--fullscreen"}, scopeOf("org.example.Game")},
         "org.example.Old"},
        {"copied entry chosen: started from a terminal",
         chosen("org.example.GameCopy"),
         {82, bin("game"), {"game"}, std::string(terminal)},
         "org.example.GameCopy"},
        {"copied entry chosen: started from the original",
         chosen("org.example.GameCopy"),
         {83, bin("game"), {"game", "--fullscreen"}, scopeOf("org.example.Game")},
         "org.example.GameCopy"},
    };
    // ownership returns both the entry the process belongs to and a hosted blocked app. Pids 13
    // and 14, browser windows carrying the web app's arguments, expect chromium with the web app
    // hosted.
    checkEachProcess(cases, [&machine](const Case& testCase, const platform::RunningProcess& process) {
        const auto ownership = machine.matcher({testCase.chosen}).ownership(process);
        EXPECT_EQ(ownership.desktopId, testCase.expected);
        EXPECT_EQ(ownership.hostedBlockedApp, testCase.hosted);
    });
}

// The session's own services (its bus, the user's service manager, the sound
// and display servers, the portals) are never ended, also when an entry that
// runs one is chosen, and that entry's row says so. Programs whose names only
// resemble theirs are ended as any other.
TEST(DesktopEntryProcessMatcherTest, TheSessionsServicesAreNeverEndedButLookalikesAre) {
    MachineFixture machine;
    // The slice holding the session's services, e.g. dbus.service and pulseaudio.service.
    const std::string services = "/user.slice/user-1000.slice/user@1000.service/session.slice/";
    // The user service manager's own scope.
    const std::string serviceManager = "/user.slice/user-1000.slice/user@1000.service/init.scope";
    struct Case {
        // The chosen entry's command.
        std::string name;
        FakeProcess process;
        bool ended;
    };
    // An entry that starts the program by its path, and the program so started.
    const auto started = [&services](const std::string& program, pid_t pid) {
        return Case{program, {pid, program, {program}, services}, false};
    };
    // Each case serves twice: its name is an Exec given to appEnforcementNote, and its process is
    // checked against a matcher where that Exec is blocked under org.example.Old.
    const std::vector<Case> cases{
        {"dbus-daemon --session --address=systemd: --nofork --nopidfile --systemd-activation",
         {10,
          "/usr/bin/dbus-daemon",
          {"/usr/bin/dbus-daemon", "--session", "--address=systemd:", "--nofork"},
          services + "dbus.service"},
         false},
        {"dbus-broker-launch --scope user",
         {11,
          "/usr/bin/dbus-broker-launch",
          {"/usr/bin/dbus-broker-launch", "--scope", "user"},
          services + "dbus-broker.service"},
         false},
        {"dbus-broker --log 4 --controller 9 --scope user",
         {12,
          "/usr/bin/dbus-broker",
          {"dbus-broker", "--log", "4", "--controller", "9", "--scope", "user"},
          services + "dbus-broker.service"},
         false},
        {"systemd --user", {13, "/usr/lib/systemd/systemd", {"/lib/systemd/systemd", "--user"}, serviceManager}, false},
        started("/usr/bin/pipewire", 14),
        started("/usr/bin/pipewire-pulse", 15),
        started("/usr/bin/wireplumber", 16),
        {"pulseaudio --daemonize=no",
         {17, "/usr/bin/pulseaudio", {"/usr/bin/pulseaudio", "--daemonize=no"}, services + "pulseaudio.service"},
         false},
        {"Xwayland :0 -rootless", {18, "/usr/bin/Xwayland", {"/usr/bin/Xwayland", ":0", "-rootless"}, services}, false},
        {"Xorg :1 vt2", {19, "/usr/lib/xorg/Xorg", {"/usr/lib/xorg/Xorg", ":1", "vt2"}, services}, false},
        {"kwin_wayland --xwayland",
         {20,
          "/usr/bin/kwin_wayland",
          {"/usr/bin/kwin_wayland", "--xwayland"},
          services + "plasma-kwin_wayland.service"},
         false},
        started("/usr/libexec/xdg-desktop-portal", 21),
        started("/usr/libexec/xdg-desktop-portal-gnome", 22),
        started("/usr/libexec/xdg-document-portal", 23),
        started("/usr/libexec/xdg-permission-store", 24),
        // Known by the kernel's 15 bytes of its name alone.
        {"/usr/libexec/xdg-desktop-portal-gtk", unreadable({25, "/usr/libexec/xdg-desktop-portal-gtk", {}, services}),
         false},
        // Only their names resemble the services'.
        {"systemdgenie", {30, "/usr/bin/systemdgenie", {"systemdgenie"}, std::string(terminal)}, true},
        {"pulseaudio-equalizer-gtk",
         {31, "/usr/bin/pulseaudio-equalizer-gtk", {"pulseaudio-equalizer-gtk"}, std::string(terminal)},
         true},
        {"pulseaudio-equalizer-gtk", unreadable({32, "/usr/bin/pulseaudio-equalizer-gtk", {}, std::string(terminal)}),
         true},
        {"kwin_rules_dialog", {33, "/usr/bin/kwin_rules_dialog", {"kwin_rules_dialog"}, std::string(terminal)}, true},
        {"dbus-daemon-viewer",
         {34, "/usr/bin/dbus-daemon-viewer", {"dbus-daemon-viewer"}, std::string(terminal)},
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A service's entry gets the fixed note; a lookalike's entry gets none.
        EXPECT_EQ(appEnforcementNote({.exec = testCase.name}),
                  testCase.ended
                      ? std::nullopt
                      : std::optional<std::string>("Runs a service of the session, which Tidewell never ends"));
    }
    checkEachProcess(cases, [&machine](const Case& testCase, const platform::RunningProcess& process) {
        // A lookalike process counts as the blocked app's own; a real service matches nothing, so
        // it is never ended.
        const auto expected = testCase.ended ? std::optional<std::string>("org.example.Old") : std::nullopt;
        EXPECT_EQ(machine.matcher({chosenLaunching(testCase.name)}).desktopId(process), expected);
    });
}

TEST(DesktopEntryProcessMatcherTest, SystemdScopeNamesTheDesktopEntry) {
    // std::less<> makes the comparator transparent, so the set can be searched with a string_view
    // without building a string.
    const std::set<std::string, std::less<>> known{"org.example.Game", "google-chrome", "firefox"};
    // Worked examples: the app-gnome-, app- and app-flatpak- prefixes and a -<n>.scope suffix are
    // stripped. "google\\x2dchrome" is unescaped, with \x2d standing for '-', to give
    // google-chrome. An @<instance>.service suffix is dropped. An id outside known, a session
    // scope, a .slice unit, an empty string and "/" all give nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.example.Game-4242.scope",
         "org.example.Game"},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.example.Game-4242.scope", "org.example.Game"},
        {"/app.slice/app-flatpak-org.example.Game-1234.scope", "org.example.Game"},
        {"/app.slice/app-gnome-google\\x2dchrome-77.scope", "google-chrome"},
        {"/app.slice/app-gnome-firefox@0f3a.service", "firefox"},
        {"/app.slice/app-firefox.service", "firefox"},
        {"/app.slice/app-gnome-org.unknown.App-1.scope", std::nullopt},
        {"/user.slice/user-1000.slice/session-2.scope", std::nullopt},
        {"/app.slice/app-gnome-org.example.Game-4242.slice", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& [controlGroup, expected] : cases) {
        // The pairs carry no names, so the control group is printed on failure.
        EXPECT_EQ(DesktopEntryProcessMatcher::desktopIdOfControlGroup(controlGroup, known), expected) << controlGroup;
    }
}

}  // namespace
}  // namespace tidewell
