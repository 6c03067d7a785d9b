#pragma once

#include <string_view>

namespace tidewell::platform {

// The script every served page runs: it keeps the page's body in step with
// the window over the page's WebSocket, patching elements in place by their
// node path (so the focused field keeps its text and caret and CSS
// transitions run), and sends back interactions, key presses, visibility and
// the preferred appearance.
extern const std::string_view pageScript;

}  // namespace tidewell::platform
