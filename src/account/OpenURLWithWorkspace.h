#pragma once

#include "platform/async/MainActor.h"
#include "platform/foundation/URL.h"

#include <functional>

namespace tidewell {

// Opens the URL with the desktop's handler for its scheme (the default browser
// for web pages), without waiting; a refusal or failure is logged, and told to
// `failed` when given. The handler's process is reaped on `mainActor`.
void openURLWithWorkspace(platform::MainActor& mainActor, const platform::URL& url,
                          std::function<void()> failed = nullptr);

}  // namespace tidewell
