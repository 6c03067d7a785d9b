#include "app/SignedInApp.h"

#include "DemoAccount.h"
#include "DemoToken.h"
#include "platform/async/MainActor.h"
#include "platform/async/SystemClock.h"
#include "platform/logging/Logger.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

// Declared here because no POSIX header is required to declare it; the constructor walks it to
// copy the inherited environment.
extern char** environ;

namespace tidewell::bench {

namespace {

using namespace std::chrono_literals;

// The same value goes into the program's expected-issuer variable and into the minted token, so
// the two agree.
constexpr std::string_view issuer = "https://demo.tidewell.invalid";
constexpr std::string_view focusSessionQuery = "focus_sessions:getFocusSession";
constexpr std::size_t signedInConnections = 7;
// Bounds each waitUntil: at one poll per 10 ms, about 2000 polls before it throws.
constexpr auto patience = 20s;

// Polls `holds` until it is true; throws naming `what` when it never is.
void waitUntil(const std::function<bool()>& holds, const std::string& what) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    // The condition is checked before the deadline, so a condition already true returns at once,
    // even with no time left.
    while (!holds()) {
        if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("gave up waiting until " + what);
        std::this_thread::sleep_for(10ms);
    }
}

// Yields an empty string while the file is missing or empty, because a stream that failed to open
// leaves getline with no text; pageAskedFor keeps polling on that.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

// Keeps the fractional part: a time 1.5 s after the epoch gives 1500.0.
double epochMilliseconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

// The demo account's idle focus session, the one the app makes on first sign-in.
nlohmann::json idleSession(const nlohmann::json& blocklists) {
    nlohmann::json blocklistIds = nlohmann::json::array();
    // Only the first blocklist is attached; with no blocklists the session keeps an empty array
    // instead of indexing an empty one.
    if (!blocklists.empty()) blocklistIds.push_back(blocklists[0]["_id"]);
    return {{"_id", "focus_session_1"},
            {"session_state", "idle"},
            {"timer_mode", "countdown"},
            {"blockingEnabled", true},
            {"blocklistIds", std::move(blocklistIds)}};
}

// What the demo account's live queries answer, with its focus session made.
test::FakeDeployment::Backend demoBackend(const std::filesystem::path& dataFile) {
    // This actor and clock exist only to open the demo account; after the return, only the values
    // stored into backend are used.
    platform::MainActor mainActor;
    platform::SystemClock clock(mainActor);
    const auto account = localdeployment::DemoAccount::open(
        dataFile, clock, platform::Logger(std::string(platform::tidewellLogSubsystem), "Benchmark"));
    test::FakeDeployment::Backend backend;
    for (const std::string& query : localdeployment::DemoAccount::queryNames())
        backend.query_values[query] = *account->queryValue(query);
    // Set after the loop, so it replaces any value the demo account gave for this query; `.at`
    // throws std::out_of_range when the blocklists query is absent.
    backend.query_values[std::string(focusSessionQuery)] =
        idleSession(backend.query_values.at("blocked_lists:getBlocklists"));
    // Routines switched off, so that nothing blocks by the time of day: the
    // program is as idle whenever the benchmark runs.
    for (nlohmann::json& routine : backend.query_values.at("scheduled_sessions:getScheduledSessions"))
        routine["activated"] = false;
    return backend;
}

// An application chosen for every blocklist, as the first sign-in's onboarding
// leaves them, so the popover opens on its tabs. No such application is
// installed, so blocking ends nothing on the machine.
void writeAppSelections(const std::filesystem::path& dataHome, const nlohmann::json& blocklists) {
    const nlohmann::json chosen = nlohmann::json::array({{{"addedAt", "2026-01-01T00:00:00Z"},
                                                          {"bundleIdentifier", "org.example.TidewellBenchmarkApp"},
                                                          {"displayName", "Benchmark App"}}});
    nlohmann::json selections = nlohmann::json::object();
    // Every blocklist gets the same one-entry array, keyed by its `_id`; get<std::string> throws
    // when an id is not a string.
    for (const nlohmann::json& blocklist : blocklists) selections[blocklist["_id"].get<std::string>()] = chosen;
    // Written under the folder that becomes XDG_DATA_HOME in the child, so the program finds it as
    // its own data.
    std::filesystem::create_directories(dataHome / "Tidewell");
    std::ofstream(dataHome / "Tidewell" / "MacAppBlockingSelections.json")
        << nlohmann::json{{"blocklists", selections}}.dump();
}

}  // namespace

SignedInApp::SignedInApp() {
    const char* secretService = std::getenv("TIDEWELL_SECRET_SERVICE_SESSION");
    // Unset, or any value other than exactly "1", throws before any folder or process is made.
    if (secretService == nullptr || std::string_view(secretService) != "1")
        throw std::runtime_error(
            "needs a Secret Service of its own: run it through tests/support/with-secret-service.sh");
    for (const char* folder : {"home", "config", "data", "cache", "runtime", "bin"})
        std::filesystem::create_directories(home_ / folder);
    // The XDG base directory specification requires XDG_RUNTIME_DIR to be accessible only by its
    // owner, hence mode 0700.
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);

    deployment_ = test::FakeDeployment::start();
    auto backend = demoBackend(home_ / "account.json");
    // Kept as text so each setFocusSession call parses a fresh copy and changes only the fields it
    // sets.
    idleSession_ = backend.query_values.at(std::string(focusSessionQuery)).dump();
    writeAppSelections(home_ / "data", backend.query_values.at("blocked_lists:getBlocklists"));
    deployment_->serve(std::move(backend));
    deployment_->keep_no_records();
    deployment_->send_heartbeats();

    // The desktop's URL handler: the benchmark is the browser.
    const auto opener = home_ / "bin" / "xdg-open";
    // The script appends its first argument as one line to `opened`; pageAskedFor reads only the
    // first line, so later opens do not change its answer.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (home_ / "opened").string() << "\"\n";
    // Made executable, and bin comes first in the child's PATH, so a lookup of xdg-open finds this
    // script.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    // Each entry replaces the inherited variable of the same name; PATH keeps the inherited value
    // after bin, or /usr/bin when there is none.
    const std::map<std::string, std::string> overrides{
        {"HOME", (home_ / "home").string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"XDG_CACHE_HOME", (home_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
        {"PATH", (home_ / "bin").string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")},
        {"TIDEWELL_MACOS_CONVEX_URL", deployment_->url()},
        // Nothing serves it: the program opens it only when asked to sign in.
        {"TIDEWELL_MACOS_AUTH_URL", deployment_->url() + "/desktop-auth"},
        {"TIDEWELL_MACOS_EXPECTED_ISSUER_URL", std::string(issuer)},
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The name is the text before the first '='; an entry without '=' is compared whole.
        if (!overrides.contains(text.substr(0, text.find('=')))) environment_.push_back(text);
    }
    for (const auto& [name, value] : overrides) environment_.push_back(name + "=" + value);

    // Assigned into program_ at once: if a later step throws, the members already built are
    // destroyed, and Process's destructor then ends this child.
    program_.pid = start({TIDEWELL_PROGRAM});
    // Started by the user, it opens its page at once; by then it answers later starts.
    (void)pageAskedFor();
    const std::string token =
        localdeployment::DemoTokenMinter(std::string(issuer)).mint(std::chrono::system_clock::now());
    const pid_t callback = start({TIDEWELL_PROGRAM, "tidewell://auth/callback?token=" + token});
    int status = 0;
    // Blocks until the callback process exits; death by a signal or a non-zero status throws.
    waitpid(callback, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the sign-in callback did not reach the running program");
    deployment_->wait_until_open_connections_are(signedInConnections);
}

SignedInApp::~SignedInApp() {
    // Runs before program_ is destroyed, because member destructors run after this body, so the
    // session has ended before SIGTERM is sent.
    setFocusSession(std::nullopt, false);
}

SignedInApp::Process::~Process() {
    // A pid of -1 means no child was ever started, so there is nothing to end.
    if (pid <= 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    // Refused while the ended session has not reached the program yet.
    auto askAgain = std::chrono::steady_clock::now();
    // waitpid returns 0 while the child runs; once it returns the pid (reaped) or -1, the loop
    // ends.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now > giveUp) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        // SIGTERM is repeated every 100 ms; a program that ignores it gets about 50 before SIGKILL
        // at 5 s.
        if (now >= askAgain) {
            kill(pid, SIGTERM);
            askAgain = now + 100ms;
        }
        std::this_thread::sleep_for(10ms);
    }
}

pid_t SignedInApp::start(const std::vector<std::string>& arguments) const {
    std::vector<char*> argv;
    // const_cast only to meet posix_spawn's `char* const[]` parameter; the pointers borrow from
    // `arguments` and `environment_`, which outlive the call.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& variable : environment_) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string log = (home_ / "tidewell.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Applied after the open above, so stderr lands in the same appended log as stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = -1;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    const int result = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno; any non-zero result throws.
    if (result != 0) throw std::runtime_error("could not start " + arguments.front());
    return child;
}

std::string SignedInApp::pageAskedFor() const {
    std::string page;
    // The lambda stores each read into `page`, so when it turns true `page` already holds the
    // line.
    waitUntil([&] { return !(page = firstLine(home_ / "opened")).empty(); }, "the program opens its page");
    return page;
}

void SignedInApp::setFocusSession(std::optional<std::chrono::milliseconds> left, bool blocks) {
    auto session = nlohmann::json::parse(idleSession_);
    session["blockingEnabled"] = blocks;
    // Without `left`, the state stays idle and no period times are set, which is how nullopt ends
    // a session; with 25 minutes, the end is 1,500,000 ms after the start.
    if (left) {
        const auto now = std::chrono::system_clock::now();
        session["session_state"] = "focus";
        session["period_start_time_epoch"] = epochMilliseconds(now);
        session["period_end_time_epoch"] = epochMilliseconds(now + *left);
    }
    deployment_->set_query_value(std::string(focusSessionQuery), std::move(session));
}

}  // namespace tidewell::bench
