/*
 * Ends every open panel with a cancelled result, posted to the main actor so the completion never
 * runs inside begin.
 */
#include "platform/appkit/UnavailableOpenPanel.h"

#include "platform/async/MainActor.h"

#include <utility>

namespace tidewell::platform {

void UnavailableOpenPanel::begin(OpenPanelOptions, std::function<void(OpenPanelResult)> completion) {
    mainActor_.post([completion = std::move(completion)] { completion(OpenPanelResult::cancelled()); });
}

}  // namespace tidewell::platform
