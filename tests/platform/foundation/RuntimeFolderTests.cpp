/*
 * Checks ensureRuntimeFolder. It returns a folder named tidewell inside XDG_RUNTIME_DIR, or
 * tidewell-<effective uid> inside TMPDIR when that variable is missing, empty or relative. It
 * creates the folder with mode 0700 and refuses an existing one that others can reach or that is a
 * symbolic link.
 */
#include "platform/foundation/RuntimeFolder.h"

#include "support/TemporaryFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tidewell::platform {
namespace {

mode_t permissions(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    // Only the nine permission bits are kept for comparison with 0700.
    return status.st_mode & 0777;
}

TEST(RuntimeFolder, IsCreatedForTheOwnerOnlyInsideTheRuntimeDirectory) {
    testing::TemporaryFolder runtime;
    const InMemoryProcessEnvironment environment({{"XDG_RUNTIME_DIR", runtime.path().string()}});
    const auto folder = ensureRuntimeFolder(StandardDirectories(environment));
    ASSERT_TRUE(folder) << folder.error().description;
    EXPECT_EQ(*folder, runtime / "tidewell");
    EXPECT_EQ(permissions(*folder), 0700u);
    EXPECT_TRUE(ensureRuntimeFolder(StandardDirectories(environment)));  // an existing private folder is reused
}

TEST(RuntimeFolder, RefusesAFolderOthersCanReachOrALink) {
    testing::TemporaryFolder runtime;
    const InMemoryProcessEnvironment environment({{"XDG_RUNTIME_DIR", runtime.path().string()}});

    std::filesystem::create_directory(runtime / "tidewell");
    ::chmod((runtime / "tidewell").c_str(), 0755);
    // An existing folder that others can enter, mode 0755, is refused.
    EXPECT_FALSE(ensureRuntimeFolder(StandardDirectories(environment)));

    std::filesystem::remove(runtime / "tidewell");
    std::filesystem::create_directory(runtime / "elsewhere");
    ::chmod((runtime / "elsewhere").c_str(), 0700);
    std::filesystem::create_directory_symlink(runtime / "elsewhere", runtime / "tidewell");
    // Even a link pointing at a private 0700 folder is refused.
    EXPECT_FALSE(ensureRuntimeFolder(StandardDirectories(environment)));
}

// Without a desktop session: the temporary folder stands in, under the same checks.
TEST(RuntimeFolder, WithoutARuntimeDirectoryIsAPrivateFolderOfTheUserInTheTemporaryFolder) {
    testing::TemporaryFolder temporary;
    const std::string own = "tidewell-" + std::to_string(::geteuid());
    // Both an empty and a relative XDG_RUNTIME_DIR fall back to the temporary folder.
    for (const std::string unset : {"", "run"}) {
        const InMemoryProcessEnvironment environment(std::map<std::string, std::string, std::less<>>{
            {"XDG_RUNTIME_DIR", unset}, {"TMPDIR", temporary.path().string()}});
        const auto folder = ensureRuntimeFolder(StandardDirectories(environment));
        ASSERT_TRUE(folder) << folder.error().description;
        EXPECT_EQ(*folder, temporary / own);
        EXPECT_EQ(permissions(*folder), 0700u);
    }

    ::chmod((temporary / own).c_str(), 0777);
    const InMemoryProcessEnvironment environment({{"TMPDIR", temporary.path().string()}});
    // After the fallback folder is opened to everyone, the next call must fail; this environment
    // sets no XDG_RUNTIME_DIR at all.
    EXPECT_FALSE(ensureRuntimeFolder(StandardDirectories(environment))) << "one others can reach is refused";
}

}  // namespace
}  // namespace tidewell::platform
