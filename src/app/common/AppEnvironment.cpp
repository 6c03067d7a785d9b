/*
 * Reads the process environment and the Info dictionary for start-up. A test run is detected only
 * by the presence of its configuration path variable, a preview only when its flag is exactly "1",
 * and a missing version string gives a placeholder.
 */
#include "app/common/AppEnvironment.h"

namespace tidewell::app {

bool isRunningUnderTestsOrPreviews(const platform::ProcessEnvironment& environment) {
    return environment.value("XCTestConfigurationFilePath").has_value() ||
           environment.value("XCODE_RUNNING_FOR_PREVIEWS") == "1";
}

std::string bundleShortVersionString(const platform::InfoDictionary& info) {
    return info.string("CFBundleShortVersionString").value_or("?.?.?");
}

std::string bundleBuildVersion(const platform::InfoDictionary& info) {
    return info.string("CFBundleVersion").value_or("?");
}

}  // namespace tidewell::app
