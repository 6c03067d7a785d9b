#include "blocking/apps/RuntimeInvocation.h"

#include "blocking/apps/DesktopEntryProcessMatcher.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

namespace tidewell {
namespace {

constexpr std::string_view fromTerminal = "/user.slice/user-1000.slice/user@1000.service/app.slice/vte-spawn-7.scope";

// An app's folder with its files, and one entry that runs its command there.
class RuntimeAppFixture {
public:
    RuntimeAppFixture() {
        std::filesystem::create_directories(root_ / "applications");
        std::filesystem::create_directories(root_ / "bin");
        for (const auto* file :
             {"app.js", "pre.js", "loader.mjs", "other.js", "a.asar", "other.asar", "main.py", "other.py"}) {
            std::filesystem::create_directories(appFolder());
            std::ofstream(appFolder() / file) << '\n';
        }
    }

    std::filesystem::path appFolder() const { return root_ / "app"; }

    // The app as the picker chose it, from an entry that runs `command` in its folder.
    MacBlockedApp chosen(const std::vector<std::string>& command) const {
        const auto entry = root_ / "applications" / "org.example.Run.desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Run\nExec=" << commandLine(command)
                             << "\nPath=" << appFolder().string() << '\n';
        return *MacBlockedApp::fromAppBundle(entry, {}, std::nullopt);
    }

    DesktopEntryProcessMatcher matcher(const MacBlockedApp& chosen) const {
        std::vector<MacBlockedApp> installed;
        for (auto& entry :
             MacInstalledAppStore::discoverEntries({root_ / "applications"}, std::nullopt, [] { return false; }))
            installed.push_back(std::move(entry.app));
        return DesktopEntryProcessMatcher({chosen}, installed, (root_ / "bin").string());
    }

    // The command started from a terminal in the app's folder, its program as the kernel shows it.
    platform::RunningProcess process(std::vector<std::string> arguments) const {
        return {.pid = 10,
                .user = 1000,
                .startTime = 1,
                .executable = programOf(arguments.front()),
                .controlGroup = std::string(fromTerminal),
                .arguments = std::move(arguments),
                .flatpakApplication = std::nullopt,
                .command = {},
                .workingFolder = appFolder()};
    }

    static std::string commandLine(const std::vector<std::string>& command) {
        return std::accumulate(std::next(command.begin()), command.end(), command.front(),
                               [](std::string line, const std::string& argument) {
                                   return std::move(line) + ' ' +
                                          (argument.find(' ') == std::string::npos ? argument : '"' + argument + '"');
                               });
    }

private:
    static std::filesystem::path programOf(std::string_view name) {
        if (name.starts_with("python")) return "/usr/bin/python3.11";
        if (name == "electron") return "/usr/lib/electron/electron";
        return "/usr/bin/" + std::string(name);
    }

    testing::TemporaryFolder folder_;
    std::filesystem::path root_ = folder_.path();
};

struct RuntimeReading {
    std::vector<std::string> command;
    RuntimeInvocation runs;
};

RuntimeInvocation fileRun(std::string path, std::optional<std::string> title = std::nullopt) {
    return {.file = std::move(path), .module = std::nullopt, .title = std::move(title), .runsCode = false};
}
RuntimeInvocation moduleRun(std::string name) {
    return {.file = std::nullopt, .module = std::move(name), .title = std::nullopt, .runsCode = false};
}
const RuntimeInvocation givenCode{
    .file = std::nullopt, .module = std::nullopt, .title = std::nullopt, .runsCode = true};

// Each runtime's command line, as an entry names it and a process runs it,
// and what it runs: options that take a value are passed over with it.
const std::vector<RuntimeReading>& runtimeReadings() {
    static const std::vector<RuntimeReading> readings{
        {{"node", "./app.js"}, fileRun("./app.js")},
        {{"node", "--import", "./pre.js", "./app.js"}, fileRun("./app.js")},
        {{"node", "--loader", "./loader.mjs", "./app.js"}, fileRun("./app.js")},
        {{"node", "--experimental-loader", "./loader.mjs", "./app.js"}, fileRun("./app.js")},
        {{"node", "--title", "myapp", "./app.js"}, fileRun("./app.js", "myapp")},
        {{"node", "-r", "./pre.js", "--require", "./pre.js", "./app.js"}, fileRun("./app.js")},
        {{"node", "--import=./pre.js", "--title=myapp", "./app.js"}, fileRun("./app.js", "myapp")},
        {{"nodejs", "--inspect=9229", "--import", "./pre.js", "./app.js", "--port", "80"}, fileRun("./app.js")},
        {{"node", "-e", "require('./app.js')"}, givenCode},
        {{"node", "--eval", "require('./app.js')", "./app.js"}, givenCode},
        {{"node", "--eval=require('./app.js')", "./app.js"}, givenCode},
        {{"node", "-p", "1", "./app.js"}, givenCode},
        {{"node", "-pe", "1"}, givenCode},
        {{"python3", "-m", "tw_mod"}, moduleRun("tw_mod")},
        {{"python3", "-u", "-m", "tw_mod", "./main.py"}, moduleRun("tw_mod")},
        {{"python3", "-W", "ignore", "-X", "dev", "-m", "tw_mod"}, moduleRun("tw_mod")},
        {{"python3", "-Wignore", "-Xdev", "-Bm", "tw_mod"}, moduleRun("tw_mod")},
        {{"python3", "-mtw_mod"}, moduleRun("tw_mod")},
        {{"python3", "-W", "ignore", "./main.py"}, fileRun("./main.py")},
        {{"python3", "-X", "importtime", "./main.py"}, fileRun("./main.py")},
        {{"python3", "-c", "import tw_mod", "./main.py"}, givenCode},
        {{"python3", "-Ic", "import tw_mod"}, givenCode},
        {{"electron", "./a.asar"}, fileRun("./a.asar")},
        {{"electron", "--no-sandbox", "--inspect=9229", "./a.asar"}, fileRun("./a.asar")},
        {{"electron", "-r", "./pre.js", "./a.asar"}, fileRun("./a.asar")},
        {{"electron", "."}, fileRun(".")},
        // Interpreters without options of their own here: the first operand.
        {{"perl", "-w", "./main.py"}, fileRun("./main.py")},
        {{"node"}, {}},
        {{"python3", "-i"}, {}},
    };
    return readings;
}

// The picker's note, the chosen app and the matcher read a runtime's command
// line alike: the picker names what it runs, and a process that runs the same
// is the chosen app's, unless it runs code given on its command line.
TEST(RuntimeInvocationTest, ThePickerTheChosenAppAndTheMatcherReadWhatARuntimeRunsAlike) {
    RuntimeAppFixture machine;
    for (const auto& [command, runs] : runtimeReadings()) {
        const auto line = RuntimeAppFixture::commandLine(command);
        SCOPED_TRACE(line);
        EXPECT_EQ(RuntimeInvocation::of(command.front(), command), runs);

        const auto chosen = machine.chosen(command);
        const auto launched = DesktopEntryProcessMatcher::launchedProgram(*chosen.launch);
        ASSERT_TRUE(launched.has_value());
        const auto named =
            runs.file ? std::filesystem::path(*runs.file).filename().string() : runs.module.value_or(command.front());
        EXPECT_EQ(launched->name, named);

        const bool runsAnApp = runs.file || runs.module;
        EXPECT_EQ(machine.matcher(chosen).desktopId(machine.process(command)),
                  runsAnApp ? std::optional<std::string>("org.example.Run") : std::nullopt);
    }
}

// A node process started with "--title" shows that title alone once it runs:
// it is the chosen app's when the entry names it so, and no other's.
TEST(RuntimeInvocationTest, ANodeProcessKnownByItsTitleAloneIsTheEntrysThatGivesIt) {
    RuntimeAppFixture machine;
    const auto matcher = machine.matcher(machine.chosen({"node", "--title", "myapp", "./app.js"}));
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> processes{
        {{"myapp", "", "", ""}, "org.example.Run"},
        {{"myapp"}, "org.example.Run"},
        {{"x", "", "", ""}, std::nullopt},
        {{"node", "", ""}, std::nullopt},
    };
    for (const auto& [arguments, expected] : processes) {
        auto process = machine.process({"node"});
        process.arguments = arguments;
        EXPECT_EQ(matcher.desktopId(process), expected) << arguments.front();
        EXPECT_EQ(RuntimeInvocation::of("node", arguments).title == "myapp", expected.has_value());
    }
    // A program of another family never reads its first argument as a title.
    EXPECT_EQ(RuntimeInvocation::of("python3", std::vector<std::string>{"myapp", "", ""}), RuntimeInvocation{});
}

// Whatever runtime app is chosen, the runtimes running anything else stay
// untouched: another script or app, the chosen one's file only preloaded,
// loaded or passed as an argument, code given on the command line, another
// module, or a process that named itself otherwise.
TEST(RuntimeInvocationTest, ProcessesThatRunSomethingElseAreNeverTheChosenApps) {
    RuntimeAppFixture machine;
    const std::vector<std::vector<std::string>> collateral{
        {"node", "./other.js"},
        {"node", "--import", "./app.js", "./other.js"},
        {"node", "--loader", "./app.js", "./other.js"},
        {"node", "-r", "./app.js", "./other.js"},
        {"node", "--title", "x", "./other.js"},
        {"x", "", "", ""},
        {"node", "-e", "require('./app.js')", "./app.js"},
        {"node", "--print=1", "./app.js"},
        {"node", "-p", "1", "./app.js"},
        {"python3", "./other.py"},
        {"python3", "-m", "tw_other"},
        {"python3", "-m", "tw_other", "./main.py"},
        {"python3", "-c", "import tw_mod", "./main.py"},
        {"python3", "-W", "./main.py", "./other.py"},
        {"electron", "./other.asar"},
        {"electron", "-r", "./a.asar", "./other.asar"},
    };
    for (const auto& [command, runs] : runtimeReadings()) {
        const auto matcher = machine.matcher(machine.chosen(command));
        for (const auto& arguments : collateral) {
            auto process = machine.process(arguments);
            if (arguments.front() == "x") process.executable = "/usr/bin/node";
            EXPECT_EQ(matcher.desktopId(process), std::nullopt)
                << RuntimeAppFixture::commandLine(command) << " chosen, running "
                << RuntimeAppFixture::commandLine(arguments);
        }
    }
}

}  // namespace
}  // namespace tidewell
