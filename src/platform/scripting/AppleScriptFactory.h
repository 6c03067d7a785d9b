#pragma once

#include "platform/scripting/AppleScript.h"

#include <memory>
#include <string>

namespace tidewell::platform {

class AppleScriptFactory {
public:
    virtual ~AppleScriptFactory() = default;

    // Null when the facility refuses the source.
    virtual std::unique_ptr<AppleScript> makeScript(std::string source) = 0;
};

}  // namespace tidewell::platform
