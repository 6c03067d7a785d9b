// The menu-bar application: one instance per user; a later start hands its
// URL (the sign-in callback) or a request to show itself to the running one.

#include "account/Configuration.h"
#include "account/OpenURLWithWorkspace.h"
#include "app/common/LocalDevelopmentEnvironment.h"
#include "app/common/TidewellCommandCenter.h"
#include "app/popover/ContentView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ServedMenuBarWindow.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/StartArguments.h"
#include "app/shell/SystemAppComponents.h"
#include "app/shell/URLSchemeHandlerEntry.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/PagePasteboard.h"
#include "platform/appkit/QuitSignals.h"
#include "platform/appkit/SingleInstance.h"
#include "platform/appkit/SpawnProcessLauncher.h"
#include "platform/appkit/URLOpener.h"
#include "platform/appkit/UnavailableOpenPanel.h"
#include "platform/async/MainActor.h"
#include "platform/async/SystemClock.h"
#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/OwnedFile.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/RuntimeFolder.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/logging/Logger.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

namespace {

using namespace tidewell;

// Makes this program the user's handler of "tidewell:" URLs, the sign-in callback's way back.
int registerURLHandler(const platform::ProcessEnvironment& environment) {
    // The desktop entry is written under the data home's "applications" folder, so both that
    // folder and this program's own path must be known before anything is installed.
    const auto dataHome = platform::StandardDirectories(environment).applicationSupport();
    std::error_code error;
    // /proc/self/exe links to the running binary, so the entry names this program wherever it was
    // started from; a failure fills `error` rather than throwing.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!dataHome || error) {
        std::fprintf(stderr, "Cannot find the home folder or this program's own path.\n");
        return 1;
    }
    // On success the result holds the path of the entry written, which is what the message below
    // prints.
    const auto installed = app::URLSchemeHandlerEntry::install(*dataHome / "applications", executable);
    if (!installed) {
        std::fprintf(stderr, "%s\n", installed.error().description.c_str());
        return 1;
    }
    std::printf("Registered %s for tidewell: links.\n", installed->c_str());
    return 0;
}

// What writes of a run that was killed left in the folders of Tidewell's own files.
void removeStaleWrites(const platform::StandardDirectories& directories, const std::filesystem::path& runtimeFolder,
                       const platform::Logger& logger) {
    std::vector<std::filesystem::path> folders{runtimeFolder, runtimeFolder / "icons"};
    for (const auto& home : {directories.preferences(), directories.applicationSupport()})
        if (home) folders.push_back(*home / "Tidewell");
    for (const auto& folder : folders) {
        if (const auto removed = platform::OwnedFile::removeStaleWrites(folder); removed > 0)
            logger.notice("Removed {} temporary files that interrupted writes left in {}", platform::Public{removed},
                          platform::Public{folder.string()});
    }
}

// Every step that can fail is checked before the main actor runs, and an exception that escapes is
// caught and reported by `main`.
int run(int argc, char** argv) {
    // Help, the version and a stray argument are answered before anything starts or is touched.
    const std::span<const char* const> given(argv + (argc > 0 ? 1 : 0),
                                             static_cast<std::size_t>(std::max(argc - 1, 0)));
    const auto arguments = app::StartArguments::parse(given, platform::InfoDictionary::main());
    // An answer writes its text as given, even when empty, and ends with its status, before any
    // folder, socket or logger exists.
    if (arguments.action == app::StartArguments::Action::answer) {
        std::fputs(arguments.output.c_str(), stdout);
        std::fputs(arguments.error.c_str(), stderr);
        return arguments.exitStatus;
    }
    const platform::SystemProcessEnvironment environment;
    // Registering needs only the environment, so it returns before the runtime folder or the
    // single-instance claim.
    if (arguments.action == app::StartArguments::Action::registerURLHandler) return registerURLHandler(environment);
    const platform::Logger logger(std::string(platform::tidewellLogSubsystem), "Application");
    const platform::StandardDirectories directories(environment);
    const auto runtimeFolder = platform::ensureRuntimeFolder(directories);
    if (!runtimeFolder) {
        std::fprintf(stderr, "Tidewell needs its runtime folder: %s\n", runtimeFolder.error().description.c_str());
        return 1;
    }
    // The run goes on in the folder `ensureRuntimeFolder` chose; only the warning tells the user
    // where that is.
    if (!directories.runtime()) {
        std::fprintf(stderr,
                     "Warning: XDG_RUNTIME_DIR is not set to an absolute path; Tidewell keeps its sockets in %s\n",
                     runtimeFolder->c_str());
    }

    platform::MainActor mainActor;
    platform::SystemClock clock(mainActor);
    // Built before the claim: if another instance already holds the socket, this text is what it
    // receives.
    const std::string message = arguments.secondStartMessage();
    // The claim either forwards `message` to a running instance or returns the instance that owns
    // the socket; a failure carries a readable reason.
    auto claim = platform::SingleInstance::claim(mainActor, *runtimeFolder / app::instanceSocketName, message, logger);
    if (!claim) {
        std::fprintf(stderr, "Tidewell could not start: %s\n", claim.error().c_str());
        return 1;
    }
    // The running instance now handles the URL or the request to show itself, so this start ends
    // successfully.
    if (std::holds_alternative<platform::SingleInstance::Forwarded>(*claim)) return 0;
    const auto instance = std::move(std::get<std::unique_ptr<platform::SingleInstance>>(*claim));
    // Only once the claim is won, so a start that forwards never deletes files that the running
    // instance may still be writing.
    removeStaleWrites(directories, *runtimeFolder, logger);

    // Shared with the error details below; its `copyToActingPage` can be wired only after the
    // window exists.
    const auto pasteboard = std::make_shared<platform::PagePasteboard>(logger);
    // Holds the main actor by reference, which outlives every use because `run` does not return
    // until the main actor stops.
    const auto openURL = [&mainActor](const platform::URL& url) { openURLWithWorkspace(mainActor, url); };
    const auto popoverServices = std::make_shared<const app::PopoverServices>(app::PopoverServices{
        .appSelection = std::make_shared<const AppSelectionServices>(AppSelectionServices{
            mainActor, clock, environment, std::make_shared<platform::UnavailableOpenPanel>(mainActor),
            std::string(app::URLSchemeHandlerEntry::desktopEntryId)}),
        .info = platform::InfoDictionary::main(),
        .openURL = openURL,
        .errorDetails = std::make_shared<const ErrorDetailsServices>(
            ErrorDetailsServices{.pasteboard = pasteboard,
                                 .signInURL = resolveSignInURL(environment),
                                 .openURL = openURL,
                                 .logger = logger}),
    });
    // `isLocalBuild` is worked out once, here, and every popover view built afterwards reuses it.
    app::SystemAppComponents components(
        mainActor, clock, environment, *runtimeFolder,
        [popoverServices,
         isLocalBuild = app::isLocalDevelopmentEnvironment(resolveBuildEnvironment(), resolveSignInURL(environment))](
            const app::PopoverContentInputs& inputs) {
            // A local build opens the settings tab's debug panel from the start.
            return platform::ui::View(app::ContentView{
                .inputs = inputs, .initialState = {.isAdminPanelExpanded = isLocalBuild}, .services = popoverServices});
        });
    const platform::URLOpener opener(std::make_shared<platform::SpawnProcessLauncher>(mainActor), logger);
    // An xdg-open that starts may still find no browser: the page's path is then logged for the user.
    const auto openPage = [&opener, &logger](const platform::URL& page) {
        return opener.open(page, [&logger, page] { app::askToOpenByHand(page, logger); });
    };
    // The settings window is built on top of this window, so the menu-bar window must exist first.
    app::ServedMenuBarWindow window(components.menuBarWindow(), mainActor, clock, *runtimeFolder, openPage, logger);
    app::SettingsWindow settings(window, components.settingsView(), mainActor, clock, *runtimeFolder, openPage, logger);
    // Wired only after `settings` exists; the lambda holds it by reference for as long as `run`
    // lasts.
    components.menuBarWindow()->openSettings = [&settings] { settings.open(); };
    pasteboard->copyToActingPage = [&window](std::string_view text) {
        return window.server().copyToClipboardOfActingPage(text);
    };
    app::AppDelegate delegate(components, app::TidewellCommandCenter::shared(), mainActor, clock);
    // A later start's text takes the same path as a callback URL given at start (see below).
    instance->setMessageHandler([&delegate](const std::string& later) { delegate.receiveFromSecondStart(later); });

    platform::Application& application = components.application();
    // The delegate can refuse a quit; `terminate`, which the quit signals call, is subject to this
    // answer.
    application.shouldTerminate = [&delegate] { return delegate.applicationShouldTerminate(); };
    // The pages hear that Tidewell quits, rather than keep what they showed, as if it might still answer.
    application.onTerminate = [&window, &mainActor] { window.server().closePages([&mainActor] { mainActor.stop(); }); };
    // `isEnforcing` tells the signal handling whether the menu-bar controller's quit state is
    // blocking a quit at that moment.
    const platform::QuitSignals signals(mainActor,
                                        {.requestQuit = [&application] { application.terminate(); },
                                         .isEnforcing =
                                             [&delegate] {
                                                 // Before launch has finished there may be no
                                                 // controller; the answer is then false.
                                                 const auto& controller = delegate.menuBarController();
                                                 return controller && controller->quitState().isBlocking();
                                             }},
                                        logger);

    // Called only after every hook above is in place, so nothing it starts can find an unset
    // handler.
    delegate.applicationDidFinishLaunching(environment);
    // Started by the user: the popover opens as a click on the status item opens it, and the page with it;
    // without an item to click, the page still opens. A URL it was started with is the sign-in callback.
    components.menuBarWindow()->pressStatusItem();
    if (!components.menuBarWindow()->isShown()) window.openPage();
    // Handled after launch, exactly as a forwarded message would be.
    if (arguments.callbackURL) delegate.receiveFromSecondStart(*arguments.callbackURL);
    // Returns once the main actor stops, which `onTerminate` requests after the pages have been
    // closed.
    mainActor.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Any exception from start-up or the run loop ends the process with status 1 and its
        // message.
        return run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Tidewell stopped: %s\n", failure.what());
        return 1;
    }
}
