/*
 * Installs a hot-key handler in the center and then registers the shortcut under the class's fixed
 * identifier. Each press with that identifier queues the action on the main actor.
 */
#include "app/shell/GlobalHotKeyController.h"

namespace tidewell::app {

GlobalHotKeyShortcut advanceTimerShortcut() {
    return {49, 0x1300, "Control-Shift-Command-Space"};
}

GlobalHotKeyController::GlobalHotKeyController(GlobalHotKeyShortcut shortcut, std::function<void()> action,
                                               platform::HotKeyCenter& center, platform::MainActor& mainActor)
    : shortcut_(std::move(shortcut)),
      action_(std::move(action)),
      center_(center),
      mainActor_(mainActor) {}

// The handler is installed before registering. If registration fails, the handler is removed again
// so no handler is left without a hot key.
bool GlobalHotKeyController::registerHotKey() {
    // The handler holds the controller weakly: the center may outlive it.
    const bool installed = center_.installHandler([weakController = weak_from_this()](const auto& pressed) {
        if (const auto controller = weakController.lock()) controller->hotKeyPressed(pressed);
    });
    if (!installed) return false;
    if (center_.registerHotKey(shortcut_.keyCode, shortcut_.modifiers, identifier)) return true;
    center_.removeHandler();
    return false;
}

void GlobalHotKeyController::hotKeyPressed(const platform::HotKeyIdentifier& pressed) {
    // Presses under other identifiers are ignored.
    if (pressed != identifier) return;
    // A copy of the action is posted for each press, so it runs later as its own main-actor task.
    mainActor_.post(action_);
}

}  // namespace tidewell::app
