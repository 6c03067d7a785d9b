#pragma once

#include "platform/foundation/URL.h"

namespace tidewell {

// Opens the URL with the desktop's handler for its scheme (the default browser
// for web pages), without waiting; a refusal or failure is only logged.
void openURLWithWorkspace(const platform::URL& url);

}  // namespace tidewell
