/*
 * Holds at most one showing panel with its completion. choose or cancel ends it, and begin cancels
 * any panel still showing before it takes the new one.
 */
#include "support/platform/appkit/InMemoryOpenPanel.h"

#include <utility>

namespace tidewell::platform {

void InMemoryOpenPanel::begin(OpenPanelOptions options, std::function<void(OpenPanelResult)> completion) {
    // A panel still showing is cancelled first, so every completion runs once.
    cancel();
    showing_ = std::move(options);
    completion_ = std::move(completion);
}

bool InMemoryOpenPanel::choose(std::filesystem::path url) {
    return end({OpenPanelResult::Response::ok, {std::move(url)}});
}

bool InMemoryOpenPanel::cancel() {
    return end(OpenPanelResult::cancelled());
}

bool InMemoryOpenPanel::end(OpenPanelResult result) {
    // With no panel showing, choose and cancel do nothing and answer false.
    if (!showing_) return false;
    showing_.reset();
    // State is cleared before the completion runs, so the completion may begin a new panel without
    // it being overwritten.
    auto completion = std::exchange(completion_, nullptr);
    completion(std::move(result));
    return true;
}

}  // namespace tidewell::platform
