#pragma once

#include "platform/appkit/PageSecret.h"
#include "platform/async/MainActor.h"
#include "platform/async/MonotonicClock.h"
#include "platform/foundation/StorageError.h"
#include "platform/logging/Logger.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tidewell::platform {

class ServedWindow;

// Serves windows as pages on 127.0.0.1 to the user's browser, on the main
// actor's event loop. Each page loads its shell, style sheet, fonts and script
// once; its body then follows over a WebSocket whenever the window's HTML
// changes, and interactions come back the same way.
//
// Every path starts with a per-run secret, which reaches the browser only
// through an owner-only bootstrap file. Requests must name this server by its
// exact Host; a WebSocket must come from the server's own origin; GET changes
// nothing.
class PageServer final {
public:
    struct Limits {
        std::size_t maximumMessageSize = 64 * 1024;
        // Connections that have shown the secret.
        std::size_t maximumConnections = 32;
        // Connections yet to show it: the oldest makes room for a newcomer,
        // so idle ones cannot take the places of the pages.
        std::size_t maximumUnprovenConnections = 8;
        // For a connection's first complete request, and every request of one
        // that has not shown the secret; kept on the server's clock.
        MonotonicClock::Duration firstRequestDeadline = std::chrono::seconds(5);
    };

    // Listens on a free port of 127.0.0.1; throws when no port can be had.
    static std::unique_ptr<PageServer> start(MainActor& mainActor, Logger logger, Limits limits, MonotonicClock& clock);
    static std::unique_ptr<PageServer> start(MainActor& mainActor, Logger logger, Limits limits) {
        return start(mainActor, std::move(logger), limits, MonotonicClock::system());
    }
    static std::unique_ptr<PageServer> start(MainActor& mainActor, Logger logger) {
        return start(mainActor, std::move(logger), Limits{});
    }

    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;
    // Closes the listener and every connection, and removes bootstrap files.
    ~PageServer();

    // Serves `window` at "<name>/"; a name is lowercase letters and dashes.
    void serve(std::string name, std::shared_ptr<ServedWindow> window);

    // The SVG answered at /favicon.ico, which a browser asks for before any page says its icon.
    void setIcon(std::string svg);

    std::uint16_t port() const;
    // The page's address, secret included: hand it to a browser only through
    // `writeBootstrapFile`, or to a test's own browser.
    std::string pageURL(std::string_view name) const;
    // Writes "<name>.html" into the owner-only `runtimeFolder`: a page that
    // sends the browser on to the window, so its address never appears on a
    // command line. Removed when the server goes.
    std::expected<std::filesystem::path, StorageError> writeBootstrapFile(const std::filesystem::path& runtimeFolder,
                                                                          std::string_view name);

    // Has the page whose press or key is being handled now write `text` with
    // the browser's clipboard, as the copy that press asked for. False, and
    // nothing sent, outside the handling of a page's message.
    bool copyToClipboardOfActingPage(std::string_view text);

    // Closes every page as the program quits, each once it has been sent what
    // it was due, so it shows that the program has gone; then runs `closed`,
    // within a second whatever the pages do. No page opens meanwhile.
    void closePages(std::function<void()> closed);

    // Pages connected to the window now.
    std::size_t connectionCount(std::string_view name) const;
    // Pages connected to any window now.
    std::size_t connectionCount() const;
    // Pages that have connected to the window since the server started.
    std::size_t pagesOpened(std::string_view name) const;

    class State;

private:
    explicit PageServer(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace tidewell::platform
