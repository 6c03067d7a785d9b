#include "DemoAccount.h"
#include "DemoDeployment.h"
#include "DemoToken.h"
#include "app/AppDelegate.h"
#include "app/MenuBarTesting.h"
#include "app/MenuBarWindow.h"
#include "app/ServedMenuBarWindow.h"
#include "app/support/PopoverFixture.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/appkit/SingleInstance.h"
#include "platform/async/SystemClock.h"
#include "platform/foundation/RuntimeFolder.h"
#include "support/browser/HeadlessChromium.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using testing::BrowserTab;
using testing::HeadlessChromium;

std::string pageShows(std::string_view text) {
    return "document.body.innerText.includes(" + nlohmann::json(text).dump() + ")";
}
// Clicks the button whose words or tooltip are `text`, as a pointer would.
asio::awaitable<void> clickButton(BrowserTab& tab, std::string_view text) {
    co_await tab.waitUntilSettled();
    const auto marked = co_await tab.evaluate(
        "(() => { const wanted = " + nlohmann::json(text).dump() +
        "; const button = [...document.querySelectorAll('button')].find(b => b.innerText.trim() === wanted || "
        "b.closest('[title]')?.title === wanted || b.querySelector('[title]')?.title === wanted); if (!button) "
        "return false; "
        "button.setAttribute('data-test-target', ''); return true; })()");
    if (!marked.get<bool>()) throw std::runtime_error("no button " + std::string(text));
    // A pointer reaches only what is on top at the button's centre.
    const auto covering = co_await tab.evaluate(
        "(() => { const button = document.querySelector('[data-test-target]'); button.scrollIntoView({block: "
        "'center'}); const box = button.getBoundingClientRect(); const top = document.elementFromPoint(box.left + "
        "box.width / 2, box.top + box.height / 2); return button.contains(top) ? '' : (top ? "
        "top.outerHTML.slice(0, 300) : 'nothing'); })()");
    if (!covering.get<std::string>().empty())
        throw std::runtime_error("button " + std::string(text) + " is covered by " + covering.get<std::string>());
    co_await tab.click("[data-test-target]");
}

// The popover served on loopback and used in headless Chromium.
class PopoverPageTest : public testing::PopoverFixture {
protected:
    void SetUp() override {
        if (!HeadlessChromium::available()) GTEST_SKIP() << "Debian's chromium is not installed";
        host = platform::ui::ViewHost::create(contentView(), mainActor, clock);
        server->serve("popover", std::make_shared<platform::ServedWindow>(host, "Tidewell", logger));
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    std::unique_ptr<platform::PageServer> server = platform::PageServer::start(mainActor, logger);
    std::unique_ptr<HeadlessChromium> browser = std::make_unique<HeadlessChromium>(mainActor.context());
};

TEST_F(PopoverPageTest, SigningInFromThePopoverLeadsThroughLoadingToTheTabs) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));

        co_await clickButton(tab, "Sign in");
        co_await tab.waitFor(pageShows("Signing in"));
        EXPECT_EQ(opened, std::vector<std::string>{"https://tidewell.app/desktop-auth"});

        signIn();
        co_await tab.waitFor(pageShows("Preparing your setup"));
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday"}}, {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        co_await tab.waitFor(pageShows("Deep Work apps") + " && " + pageShows("No app distractions selected."));
        co_await clickButton(tab, "Close Tidewell");
        co_await platform::untilTrue([&] { return closes == 1; });
        EXPECT_EQ(quits, 0);

        setUpdateState(MacUpdateState::required);
        co_await tab.waitFor(pageShows("Update required") + " && !" + pageShows("Deep Work apps"));
        co_await clickButton(tab, "Update Tidewell");
        co_await platform::untilTrue([&] { return updateChecker->checks == 1; });
    }());
}

TEST_F(PopoverPageTest, AFailedSignInShowsItsNoticeUnderTheCard) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser->open(server->pageURL("popover"));
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));
        authStore->handleCallbackURL(url("tidewell://auth/callback?token=not-a-token"), clock.now());
        co_await tab.waitFor(pageShows("Sign-in failed") + " && " +
                             pageShows("The sign-in token is missing an expiration."));
    }());
}

// The whole application, its popover served on loopback and used in headless
// Chromium, against the demo deployment on loopback, on the real clock; a
// later start of the real program hands it the sign-in callback.
class MainRoadPageTest : public ::testing::Test {
protected:
    MainRoadPageTest() {
        components.deployment = std::make_shared<ConvexFocusSessionClient>(
            platform::URL::fromString(deployment->url()).value(), mainActor, clock);
        components.shownStatusItem = window;
        components.shownPopover = window;
        components.makePopoverContent = [services = services](const PopoverContentInputs& inputs) {
            return platform::ui::View(ContentView{.inputs = inputs, .initialState = {}, .services = services});
        };
        runtimeEnvironment.set("XDG_RUNTIME_DIR", folder.path().string());
        auto claim = platform::SingleInstance::claim(
            mainActor,
            *platform::ensureRuntimeFolder(platform::StandardDirectories(runtimeEnvironment)) / instanceSocketName,
            "show", logger);
        instance = std::move(std::get<std::unique_ptr<platform::SingleInstance>>(claim.value()));
        instance->setMessageHandler([this](const std::string& message) { delegate.receiveFromSecondStart(message); });
    }

    void SetUp() override {
        if (!HeadlessChromium::available()) GTEST_SKIP() << "Debian's chromium is not installed";
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    // Starts the program again with `argument`, as the browser does with the
    // sign-in callback; returns its exit status once it has handed it over.
    int startAgain(const std::string& argument) const {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            if (!std::string_view(*variable).starts_with("XDG_RUNTIME_DIR=")) variables.emplace_back(*variable);
        }
        variables.push_back("XDG_RUNTIME_DIR=" + folder.path().string());
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string program = TIDEWELL_PROGRAM;
        std::string copy = argument;
        char* arguments[] = {program.data(), copy.data(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0) return -1;
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    platform::MainActor mainActor;
    platform::SystemClock clock{mainActor};
    testing::TemporaryFolder folder;
    platform::Logger logger{"tests", "main road", std::make_shared<platform::MemoryLogSink>()};
    std::unique_ptr<localdeployment::DemoDeployment> deployment = localdeployment::DemoDeployment::start(
        localdeployment::DemoAccount::open(folder / "account.json", clock, logger),
        localdeployment::DemoAccount::startNew(clock, logger), 0);
    platform::InMemoryProcessEnvironment environment;
    platform::InMemoryProcessEnvironment runtimeEnvironment;
    platform::InfoDictionary info{{{"CFBundleVersion", std::string("42")}}};
    std::shared_ptr<const PopoverServices> services = std::make_shared<const PopoverServices>(PopoverServices{
        std::make_shared<const AppSelectionServices>(AppSelectionServices{
            mainActor, clock, environment, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
        info, [](const platform::URL&) {},
        std::make_shared<const ErrorDetailsServices>(
            ErrorDetailsServices{std::make_shared<platform::InMemoryPasteboard>(),
                                 platform::URL::fromString("https://tidewell.test/desktop-auth").value(),
                                 [](const platform::URL&) {}, logger})});
    testing::InMemoryAppComponents components{mainActor, clock};
    std::shared_ptr<TidewellCommandCenter> commandCenter = std::make_shared<TidewellCommandCenter>();
    std::shared_ptr<MenuBarWindow> window = std::make_shared<MenuBarWindow>(commandCenter);
    ServedMenuBarWindow served{window, mainActor, clock, folder.path(), [](const platform::URL&) { return true; },
                               logger};
    AppDelegate delegate{components, *commandCenter, mainActor, clock};
    std::unique_ptr<platform::SingleInstance> instance;
    HeadlessChromium browser{mainActor.context()};
};

TEST_F(MainRoadPageTest, ANewcomerSignsInThroughALaterStartAndStartsAFocusSession) {
    delegate.applicationDidFinishLaunching(environment);
    const std::string callback = "tidewell://auth/callback?token=";
    const std::string token = localdeployment::DemoTokenMinter("https://demo.tidewell.invalid").mint(clock.now());
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-status-item') !== null");
        co_await tab.click("#tw-status-item");
        co_await tab.waitFor(pageShows("Sign in with your existing Tidewell account."));

        EXPECT_EQ(startAgain(callback + "not-a-token"), 0);
        co_await tab.waitFor(pageShows("Sign-in failed"));

        // The account's applications are already chosen, so no setup stands between sign-in and the tabs.
        components.selections->add(MacBlockedApp{.bundleIdentifier = "steam",
                                                 .displayName = "Steam",
                                                 .appPath = "/usr/share/applications/steam.desktop"},
                                   "blocklist_distractions");
        EXPECT_EQ(startAgain(callback + token), 0);
        co_await tab.waitFor(pageShows("Start focus") + " && !" + pageShows("Sign-in failed"));

        co_await clickButton(tab, "Start focus");
        co_await tab.waitFor(pageShows("Focus running") + " && " + pageShows("Stop focusing"));
        // The strip counts down on the app's own refresh, a second at a time.
        co_await tab.waitFor("/^\\d+:\\d\\d$/.test(document.getElementById('tw-status-item').innerText.trim())");
        const std::string first =
            (co_await tab.evaluate("document.getElementById('tw-status-item').innerText.trim()")).get<std::string>();
        co_await tab.waitFor("(t => /^\\d+:\\d\\d$/.test(t) && t !== " + nlohmann::json(first).dump() +
                             ")(document.getElementById('tw-status-item').innerText.trim())");
        EXPECT_TRUE(window->isShown());
    }());
}

}  // namespace
}  // namespace tidewell::app
