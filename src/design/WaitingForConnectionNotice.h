#pragma once

#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// Says that Tidewell cannot reach its server and what waits for it to come
// back: a feedback card in the warning tone.
struct WaitingForConnectionNotice {
    static constexpr const char* title = "Waiting for the connection";

    // What waits, as a sentence that promises no more than a running Tidewell
    // keeps: "Your change is saved once it is back, while Tidewell keeps running."
    std::string whatWaits;

    platform::ui::View body() const;
};

}  // namespace tidewell
