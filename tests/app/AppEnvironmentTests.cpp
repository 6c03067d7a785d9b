/*
 * Checks two start-up helpers against in-memory inputs. One decides from process environment
 * variables whether the app runs under a test runner or a preview. The others read the two bundle
 * version keys from an info dictionary and fall back to fixed placeholders.
 */
#include "app/common/AppEnvironment.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

using platform::InfoDictionary;
using platform::InMemoryProcessEnvironment;

TEST(AppEnvironmentTest, OnlyATestRunnerOrARunningPreviewStopsStartUp) {
    // The test-configuration variable counts whenever it is present, even with an empty value. The
    // preview variable counts only when it is exactly "1", so "true" and "0" do not stop start-up.
    const struct {
        std::map<std::string, std::string, std::less<>> variables;
        bool underTests;
    } cases[] = {
        {{}, false},
        {{{"XCTestConfigurationFilePath", ""}}, true},
        {{{"XCTestConfigurationFilePath", "/tmp/x.xctestconfiguration"}}, true},
        {{{"XCODE_RUNNING_FOR_PREVIEWS", "1"}}, true},
        {{{"XCODE_RUNNING_FOR_PREVIEWS", "true"}}, false},
        {{{"XCODE_RUNNING_FOR_PREVIEWS", "0"}}, false},
        {{{"HOME", "/home/a"}}, false},
    };
    for (const auto& [variables, underTests] : cases) {
        EXPECT_EQ(isRunningUnderTestsOrPreviews(InMemoryProcessEnvironment{variables}), underTests)
            << (variables.empty() ? "" : variables.begin()->first + "=" + variables.begin()->second);
    }
}

TEST(AppEnvironmentTest, VersionsAreReadAsStringsWithPlaceholdersOtherwise) {
    const InfoDictionary info{
        {{"CFBundleShortVersionString", std::string("1.4.0")}, {"CFBundleVersion", std::string("812")}}};
    EXPECT_EQ(bundleShortVersionString(info), "1.4.0");
    EXPECT_EQ(bundleBuildVersion(info), "812");

    // A double and an int64 under the version keys give the same placeholders as absent keys, so
    // only string values are read.
    const InfoDictionary numbers{{{"CFBundleShortVersionString", 1.4}, {"CFBundleVersion", std::int64_t{812}}}};
    EXPECT_EQ(bundleShortVersionString(numbers), "?.?.?");
    EXPECT_EQ(bundleBuildVersion(numbers), "?");
    EXPECT_EQ(bundleShortVersionString(InfoDictionary{}), "?.?.?");
    EXPECT_EQ(bundleBuildVersion(InfoDictionary{}), "?");
}

}  // namespace
}  // namespace tidewell::app
