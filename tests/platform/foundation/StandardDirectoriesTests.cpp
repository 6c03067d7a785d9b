/*
 * Checks that StandardDirectories takes application support and preferences from XDG_DATA_HOME and
 * XDG_CONFIG_HOME when they hold absolute paths. Otherwise it uses HOME with .local/share and
 * .config appended. Without HOME in the environment, it still yields an absolute folder outside
 * /tmp.
 */
#include "platform/foundation/StandardDirectories.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(StandardDirectories, FollowTheXdgRules) {
    struct Case {
        std::map<std::string, std::string, std::less<>> variables;
        std::string applicationSupport;
        std::string preferences;
    };
    const Case cases[] = {
        {{{"HOME", "/home/ada"}}, "/home/ada/.local/share", "/home/ada/.config"},
        {{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/conf"}}, "/data", "/conf"},
        // Relative or empty settings are invalid by the XDG rules and are ignored.
        {{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", ""}},
         "/home/ada/.local/share",
         "/home/ada/.config"},
    };
    for (const auto& testCase : cases) {
        const InMemoryProcessEnvironment environment(testCase.variables);
        const StandardDirectories directories(environment);
        EXPECT_EQ(directories.applicationSupport(), testCase.applicationSupport);
        EXPECT_EQ(directories.preferences(), testCase.preferences);
    }
}

TEST(StandardDirectories, WithoutHomeInTheEnvironmentUseTheUsersHomeFolderNeverATemporaryOne) {
    const InMemoryProcessEnvironment environment;
    // Even with an empty environment, the result must be an absolute path ending in share that
    // does not start with /tmp.
    const auto folder = StandardDirectories(environment).applicationSupport();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_EQ(folder->filename(), "share");
    // rfind with position 0 tests only for a prefix, so a /tmp later in the path would not count.
    EXPECT_NE(folder->string().rfind("/tmp", 0), 0u);
}

}  // namespace
}  // namespace tidewell::platform
