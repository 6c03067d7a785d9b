/*
 * Passes a copy to the browser clipboard of the page handling a press, logs when none is, and
 * always keeps it.
 */
#include "platform/appkit/PagePasteboard.h"

namespace tidewell::platform {

void PagePasteboard::setString(std::string text) {
    // An unset callback and a refusal are handled alike, and the text is kept in both cases.
    if (!copyToActingPage || !copyToActingPage(text))
        logger_.info("A copy made outside any page's press stays within Tidewell");
    contents_ = std::move(text);
}

}  // namespace tidewell::platform
