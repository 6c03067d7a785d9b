#pragma once

#include "platform/scripting/AppleScriptFactory.h"

namespace tidewell::platform {

// Linux has no Apple Events, so every script is refused.
class LinuxAppleScriptFactory final : public AppleScriptFactory {
public:
    std::unique_ptr<AppleScript> makeScript(std::string source) override;
};

}  // namespace tidewell::platform
