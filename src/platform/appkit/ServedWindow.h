#pragma once

#include "platform/appkit/HeldBatch.h"
#include "platform/appkit/PageBodyTree.h"
#include "platform/appkit/PageMessage.h"
#include "platform/logging/Logger.h"
#include "platform/logging/RefusalLog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform::ui {
class ViewHost;
struct Node;
struct WrittenPlace;
}  // namespace tidewell::platform::ui

namespace tidewell::platform {

// The page's body as the window last rendered it.
struct PageBody {
    std::uint64_t version = 0;
    // The same object for as long as the HTML stays the same.
    std::shared_ptr<const PageBodyTree> tree;
    // Where the window wrote only what renders for the clock alone rebuilt:
    // the body before, and the subtrees that turn it into this one.
    std::shared_ptr<const PageBodyTree> changedFrom;
    std::vector<PageSubtree> changes;
    bool dark = false;
    PageHead head;
    // The latest edit of a text field the program has taken.
    std::uint64_t edit = 0;
};

// A view host as a page shows it: its body as HTML, and what the page reports
// turned into the host's interactions, scene phase and appearance. While no
// page shows it, the host renders only when the body is asked for. Nothing the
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

    // The bytes of HTML written for bodies so far: where only the clock moved,
    // only what it rebuilt is written again.
    std::size_t bytesWritten() const { return bytesWritten_; }

    // Answers whether the message reached the host.
    bool receive(const PageMessage& message);
    // A page shows the window: its host renders on every change again.
    void pageOpened();
    // Every page has gone: the window is no longer seen, and once its views
    // have seen that, its host renders nothing until a page asks for the body.
    void allPagesClosed();

    // Runs after the host renders again; the body may have changed.
    std::function<void()> onChange;

private:
    bool perform(const PageInteraction& interaction);
    bool pressKey(const PageKey& key);
    // Whether a page can have seen the render `version`; refuses `what` when not.
    bool rendered(std::uint64_t version, std::string_view what);
    // Runs `act` on what stands at `path` unless it changed meaning since the
    // render `version` the page showed, or the page cannot have seen that
    // render; answers whether it ran and took the action.
    bool judged(const std::string& path, std::uint64_t version, std::uint64_t batch, const std::function<bool()>& act,
                std::string_view changed);
    void write(const ui::Node& tree);
    // Writes only the nodes renders for the clock rebuilt into the body last written; false when it cannot.
    bool writeRebuilt(const std::vector<const ui::Node*>& rebuilt);

    std::shared_ptr<ui::ViewHost> host_;
    std::string title_;
    PageHead head_;
    std::uint64_t edit_ = 0;
    std::shared_ptr<const PageBodyTree> written_;
    std::uint64_t writtenVersion_ = 0;
    std::shared_ptr<const PageBodyTree> changedFrom_;
    std::vector<PageSubtree> changes_;
    // Where the body last written holds the nodes of views that read the clock.
    std::map<std::string, ui::WrittenPlace> places_;
    std::size_t bytesWritten_ = 0;
    Logger logger_;
    // A page can send presses as fast as it likes.
    RefusalLog refusals_;
    HeldBatch held_;
};

// What every served page shares, loaded once and kept by the browser.
std::string servedStyleSheet();
// The registered font files that pages may load, by face name.
std::map<std::string, std::filesystem::path> servedFontFiles();
// The registered font faces, each at the URL `urlOf` gives for its face name.
std::string servedFontFaces(const std::function<std::string(const std::string& face)>& urlOf);

}  // namespace tidewell::platform
