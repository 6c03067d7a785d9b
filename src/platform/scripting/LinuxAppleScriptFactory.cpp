/*
 * Refuses every source by returning a null script.
 */
#include "platform/scripting/LinuxAppleScriptFactory.h"

namespace tidewell::platform {

std::unique_ptr<AppleScript> LinuxAppleScriptFactory::makeScript(std::string) {
    return nullptr;
}

}  // namespace tidewell::platform
