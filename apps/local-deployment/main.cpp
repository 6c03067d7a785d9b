// The local deployment that a newcomer's demo runs against: the demo account's
// backend and the web pages the app opens, on loopback, until SIGINT or SIGTERM.

#include "DataFileLock.h"
#include "DemoAccount.h"
#include "DemoDeployment.h"
#include "DemoPagesServer.h"
#include "DemoToken.h"
#include "platform/async/MainActor.h"
#include "platform/async/SystemClock.h"
#include "platform/foundation/URL.h"

#include <boost/asio/signal_set.hpp>

#include <malloc.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace tidewell;

constexpr auto usage =
    "usage: tidewell-local-deployment --data <file> --port <port or 0> --pages-port <port or 0> --issuer <https URL>\n";

struct Options {
    std::filesystem::path dataFile;
    std::uint16_t syncPort = 0;
    std::uint16_t pagesPort = 0;
    std::string issuer;
};

std::optional<std::uint16_t> portNumber(const std::string& text) {
    std::uint16_t port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return port;
}

// The app takes an issuer override only in https with a host, so anything else
// would leave it demanding another issuer than the one the tokens carry.
bool isUsableIssuer(const std::string& text) {
    auto url = platform::URL::fromString(text);
    return url && url->scheme() == "https" && url->host().has_value();
}

std::optional<Options> parseOptions(int argc, char** argv) {
    std::map<std::string, std::string> values;
    for (int index = 1; index < argc; index += 2) {
        const std::string name = argv[index];
        if (index + 1 >= argc || !name.starts_with("--") || values.contains(name)) return std::nullopt;
        values[name] = argv[index + 1];
    }
    const auto sync = portNumber(values["--port"]);
    const auto pages = portNumber(values["--pages-port"]);
    if (values.size() != 4 || values["--data"].empty() || !sync || !pages) return std::nullopt;
    if (!isUsableIssuer(values["--issuer"])) {
        std::cerr << "The issuer must be an https URL with a host, as the app accepts it.\n";
        return std::nullopt;
    }
    return Options{values["--data"], *sync, *pages, values["--issuer"]};
}

}  // namespace

int main(int argc, char** argv) {
    // A large value's text gets pages of its own, given back once its answer
    // is sent or refused. Left to itself, glibc raises this bound to the
    // largest block freed so far, and keeps that much heap after every answer.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    // Held until the process ends: the account, and the key beside it, are this deployment's alone.
    const auto dataFileLock = localdeployment::DataFileLock::claim(options->dataFile);
    if (!dataFileLock) {
        std::cerr << "The local deployment could not run: " << dataFileLock.error() << "\n";
        return 1;
    }
    try {
        platform::MainActor mainActor;
        platform::SystemClock clock(mainActor);
        platform::Logger logger(std::string(platform::tidewellLogSubsystem), "LocalDeployment");

        // One key signs the tokens and cookies that both servers believe. It is
        // kept beside the demo's account, so that the app's kept sign-in still
        // holds after a restart.
        const auto minter =
            std::make_shared<const localdeployment::DemoTokenMinter>(localdeployment::DemoTokenMinter::withKeyKeptAt(
                options->issuer, options->dataFile.parent_path() / "demo-signing-key", clock.now(), logger));
        auto deployment = localdeployment::DemoDeployment::start(
            localdeployment::DemoAccount::open(options->dataFile, clock, logger),
            localdeployment::DemoAccount::startNew(clock, logger), minter, mainActor, clock, options->syncPort);
        auto pages = localdeployment::DemoPagesServer::start(
            mainActor.context(), options->pagesPort, minter, clock, logger,
            [&deployment](std::string_view subject) { deployment->completeWebOnboarding(subject); });

        boost::asio::signal_set stopSignals(mainActor.context(), SIGINT, SIGTERM);
        stopSignals.async_wait([&](const boost::system::error_code&, int) { mainActor.stop(); });

        std::cout << "TIDEWELL_MACOS_CONVEX_URL=" << deployment->url() << "\n"
                  << "TIDEWELL_MACOS_AUTH_URL=" << pages->url() << "/desktop-auth\n"
                  << "TIDEWELL_MACOS_EXPECTED_ISSUER_URL=" << options->issuer << "\n"
                  << std::flush;
        mainActor.run();
    } catch (const std::exception& failure) {
        std::cerr << "The local deployment could not run: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
