/*
 * Builds what a Chromium run needs under one folder: a runtime folder holding the bridge server's
 * socket, a loopback page server for the test hosts, our native messaging host registered in a
 * profile, and the switches and environment Chromium is launched with. The constructor throws on
 * any failure, and chromiumArguments reads the page server's port it started.
 */
#include "blocking/support/ExtensionBrowserSetup.h"

#include "blocking/browser/NativeMessagingBrowser.h"
#include "blocking/browser/NativeMessagingHostInstaller.h"
#include "platform/foundation/RuntimeFolder.h"
#include "platform/foundation/StandardDirectories.h"

#include <fmt/format.h>

#include <stdexcept>

namespace tidewell::testing {

ExtensionBrowserSetup::ExtensionBrowserSetup(platform::MainActor& mainActor, const std::filesystem::path& folder,
                                             platform::Logger logger)
    : folder_(folder) {
    platform::InMemoryProcessEnvironment environment;
    // The runtime folder comes from an environment built here, not the process's own, so the
    // server's socket lands under folder/run.
    environment.set("XDG_RUNTIME_DIR", (folder / "run").string());
    std::filesystem::create_directories(folder / "run");
    std::filesystem::create_directories(folder / "home");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    const auto runtime = platform::ensureRuntimeFolder(platform::StandardDirectories(environment));
    if (!runtime) throw std::runtime_error("no runtime folder");
    auto listening = BrowserBridgeServer::listen(mainActor, *runtime, std::move(logger));
    if (!listening) throw std::runtime_error(listening.error());
    server = std::move(*listening);
    pages = std::make_unique<LoopbackPageServer>(
        mainActor.context(), std::vector<std::string>{"blocked.example", "tidewell.example", "other.example"});
}

std::vector<std::string> ExtensionBrowserSetup::chromiumArguments(const std::filesystem::path& profile) const {
    // Registers the host for the "chromium" browser key in the profile's NativeMessagingHosts,
    // with its launchers under folder/launchers; a failure throws rather than starting a browser
    // that could not reach the app.
    if (!NativeMessagingHostInstaller::install(*NativeMessagingBrowser::forKey("chromium"), TIDEWELL_BROWSER_HOST,
                                               folder_ / "launchers", profile / "NativeMessagingHosts")) {
        throw std::runtime_error("cannot register the browser host");
    }
    // Each listed host, and every subdomain of blocked.example, resolves to the page server's
    // loopback port.
    return {
        // This Chromium ignores --load-extension unless told otherwise; plain
        // addresses stay plain, so the page server sees them.
        "--disable-features=DisableLoadExtensionCommandLineSwitch,HttpsUpgrades",
        "--load-extension=" TIDEWELL_BROWSER_EXTENSION,
        fmt::format("--host-resolver-rules=MAP blocked.example 127.0.0.1:{0}, MAP *.blocked.example 127.0.0.1:{0}, "
                    "MAP tidewell.example 127.0.0.1:{0}, MAP other.example 127.0.0.1:{0}",
                    pages->port()),
    };
}

std::vector<std::string> ExtensionBrowserSetup::chromiumEnvironment() const {
    // HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into the same folder the constructor used,
    // so the host Chromium starts looks for the bridge under folder/run.
    return {
        "HOME=" + (folder_ / "home").string(),
        "XDG_CONFIG_HOME=" + (folder_ / "home" / ".config").string(),
        "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
        "PATH=/usr/bin:/bin",
    };
}

}  // namespace tidewell::testing
