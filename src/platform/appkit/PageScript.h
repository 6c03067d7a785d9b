#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform {

// The script every served page runs: it keeps the page's body in step with
// the window over the page's WebSocket, patching elements in place by their
// node path (so the focused field keeps its text and caret and CSS
// transitions run), and sends back interactions, key presses, visibility and
// the preferred appearance and motion. It runs the script every written body
// runs (fitting texts to their minimum scale) after each body it shows.
std::string pageScript();

// The page's own part of that script, PageScript.js, built in.
std::string_view pageScriptSource();

}  // namespace tidewell::platform
