// The native messaging host between our browser extension and the running app.
// The browser starts it through a per-browser launcher; `--install` registers
// it with every installed browser of this user.

#include "blocking/browser/BrowserBridgeServer.h"
#include "blocking/browser/NativeMessagingHostInstaller.h"
#include "blocking/browser/NativeMessagingHostRelay.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/foundation/UnixSocketPeer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

using namespace tidewell;

constexpr auto reconnectInterval = std::chrono::seconds(2);

std::optional<int> connectToApp(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = socketPath.string();
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return std::nullopt;
    // The socket's folder is private, but the answer reaches the extension
    // only from a process of this user all the same.
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !platform::isSameUserPeer(descriptor)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return descriptor;
}

int install(const platform::StandardDirectories& directories) {
    const auto dataHome = directories.applicationSupport();
    const auto configHome = directories.preferences();
    std::error_code error;
    const auto hostProgram = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!dataHome || !configHome || error) {
        fmt::print(stderr, "Cannot find the home folder or this program's own path.\n");
        return 1;
    }
    const auto installed = NativeMessagingHostInstaller::installForInstalledBrowsers(
        hostProgram, *dataHome / "Tidewell" / "BrowserHost", *configHome);
    if (!installed) {
        fmt::print(stderr, "{}\n", installed.error().description);
        return 1;
    }
    // A browser's folder appears only once it has run, so one installed and never started is not found yet.
    if (installed->empty())
        fmt::print(
            "No supported browser is set up for this user: a Chromium-family browser counts once it has been "
            "started and has made its folder in {}. Start it once, then run {} --install again.\n",
            configHome->string(), hostProgram.filename().string());
    for (const auto& browser : *installed) fmt::print("Registered the browser host with {}.\n", browser);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::SystemProcessEnvironment environment;
    const platform::StandardDirectories directories(environment);
    if (argc == 2 && std::string_view(argv[1]) == "--install") return install(directories);

    const auto* browser = argc > 0 ? NativeMessagingHostInstaller::browserForLauncher(argv[0]) : nullptr;
    const auto runtime = directories.runtime();
    if (!browser || !runtime) {
        fmt::print(stderr,
                   "This program is started by a browser for the Tidewell extension.\n"
                   "Run it with --install to register it with your browsers.\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const auto socketPath = *runtime / "tidewell" / BrowserBridgeServer::socketName;
    NativeMessagingHostRelay relay(
        std::string(browser->key), STDIN_FILENO, STDOUT_FILENO, [&socketPath] { return connectToApp(socketPath); },
        reconnectInterval, platform::Logger(std::string(platform::tidewellLogSubsystem), "BrowserHost"));
    return relay.run();
}
