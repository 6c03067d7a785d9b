#pragma once

#include "platform/foundation/InfoDictionary.h"
#include "platform/foundation/ProcessEnvironment.h"

#include <string>

namespace tidewell::app {

// Start-up does nothing under a test runner or a preview.
bool isRunningUnderTestsOrPreviews(const platform::ProcessEnvironment& environment);

// The version, "?.?.?" when the Info dictionary holds no string for it.
std::string bundleShortVersionString(const platform::InfoDictionary& info = platform::InfoDictionary::main());
// The build number, "?" when the Info dictionary holds no string for it.
std::string bundleBuildVersion(const platform::InfoDictionary& info = platform::InfoDictionary::main());

}  // namespace tidewell::app
