#include "platform/foundation/FileOpenWatch.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::platform {
namespace {

// A file that appears under a watched name is watched from then on.
void expectWatchedOnceWritten(FileOpenWatch& watch, const std::filesystem::path& missing) {
    std::ofstream(missing) << "late";
    watch.opened();
    std::ifstream{missing};
    EXPECT_TRUE(watch.opened());
}

// A program replaced under its path, as a package upgrade does (the new file
// renamed over the old, or the old removed and the new written): the watch
// follows the path, and the new file's opens count.
TEST(FileOpenWatchTest, FollowsAFileReplacedUnderItsPath) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> replace;
    };
    const std::vector<Case> cases = {
        {"renamed over",
         [](const auto& program) {
             std::ofstream(program.string() + ".dpkg-new") << "new";
             std::filesystem::rename(program.string() + ".dpkg-new", program);
         }},
        {"removed, then written again",
         [](const auto& program) {
             std::filesystem::remove(program);
             std::ofstream(program) << "new";
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::TemporaryFolder folder;
        const auto program = folder / "program";
        const auto other = folder / "other";
        std::ofstream(program) << "old";
        std::ofstream(other) << "other";
        FileOpenWatch watch({program, folder / "missing"});
        EXPECT_FALSE(watch.opened());
        std::ifstream{other};
        EXPECT_FALSE(watch.opened());
        std::ifstream{program};
        EXPECT_TRUE(watch.opened());
        EXPECT_FALSE(watch.opened());

        testCase.replace(program);
        // The new file may have run before it was watched.
        EXPECT_TRUE(watch.opened());
        EXPECT_FALSE(watch.opened());
        std::ifstream{program};
        EXPECT_TRUE(watch.opened());
        expectWatchedOnceWritten(watch, folder / "missing");
    }
}

// A folder replaced whole (moved aside and a copy moved in), or removed and
// made again after a look, sends no event to the watches on its old files:
// watching the paths again finds the files they name now, and counts them as
// opened.
TEST(FileOpenWatchTest, WatchingThePathsAgainFindsAFileWhoseFolderWasReplaced) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&, FileOpenWatch&)> replace;
    };
    const std::vector<Case> cases = {
        {"moved aside, a copy moved in",
         [](const auto& folder, auto&) {
             std::filesystem::rename(folder, folder.string() + ".old");
             std::filesystem::rename(folder.string() + ".new", folder);
         }},
        {"removed, then made again",
         [](const auto& folder, auto& watch) {
             std::filesystem::remove_all(folder);
             EXPECT_FALSE(watch.opened());
             std::filesystem::rename(folder.string() + ".new", folder);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testing::TemporaryFolder root;
        const auto folder = root / "scripts";
        std::filesystem::create_directories(folder);
        const auto script = folder / "script";
        std::ofstream(script) << "old";
        FileOpenWatch watch({script, folder / "missing"});
        EXPECT_FALSE(watch.watchPathsAgain());
        // The copy's own read is an open.
        std::filesystem::copy(folder, folder.string() + ".new");
        watch.opened();

        testCase.replace(folder, watch);
        EXPECT_FALSE(watch.opened());
        EXPECT_TRUE(watch.watchPathsAgain());
        EXPECT_FALSE(watch.watchPathsAgain());
        std::ifstream{script};
        EXPECT_TRUE(watch.opened());
        // The new folder is watched too.
        expectWatchedOnceWritten(watch, folder / "missing");
    }
}

}  // namespace
}  // namespace tidewell::platform
