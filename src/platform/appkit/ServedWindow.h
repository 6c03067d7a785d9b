#pragma once

#include "platform/appkit/PageMessage.h"
#include "platform/logging/Logger.h"
#include "platform/logging/RefusalLog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tidewell::platform::ui {
class ViewHost;
}

namespace tidewell::platform {

// The page's body as the window last rendered it.
struct PageBody {
    std::uint64_t version = 0;
    std::string html;
    bool dark = false;
    PageHead head;
    // The latest edit of a text field the program has taken.
    std::uint64_t edit = 0;
};

// A view host as a page shows it: its body as HTML, and what the page reports
// turned into the host's interactions, scene phase and appearance. Nothing the
// page sends reaches a view unchecked: an unknown node, a disabled one, or one
// that changed meaning since the version the page saw is refused and logged.
class ServedWindow final {
public:
    ServedWindow(std::shared_ptr<ui::ViewHost> host, std::string title, Logger logger);
    ~ServedWindow();

    const std::string& title() const { return title_; }

    // Renders first when anything shown has changed.
    PageBody body();

    // Sets what the page's tab shows; the pages follow.
    void setHead(PageHead head);

    // Answers whether the message reached the host.
    bool receive(const PageMessage& message);
    // Every page has gone: the window is no longer seen.
    void allPagesClosed();

    // Runs after the host renders again; the body may have changed.
    std::function<void()> onChange;

private:
    bool perform(const PageInteraction& interaction);

    std::shared_ptr<ui::ViewHost> host_;
    std::string title_;
    PageHead head_;
    std::uint64_t edit_ = 0;
    // The next body is written with room for about as much.
    std::size_t lastBodySize_ = 0;
    Logger logger_;
    // A page can send presses as fast as it likes.
    RefusalLog refusals_;
};

// What every served page shares, loaded once and kept by the browser.
std::string servedStyleSheet();
// The registered font files that pages may load, by face name.
std::map<std::string, std::filesystem::path> servedFontFiles();
// The registered font faces, each at the URL `urlOf` gives for its face name.
std::string servedFontFaces(const std::function<std::string(const std::string& face)>& urlOf);

}  // namespace tidewell::platform
