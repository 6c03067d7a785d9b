/*
 * Drives FolderWatch over one present folder and one missing folder. changed() must report each
 * change once and then give false. A missing folder is watched through its nearest existing parent
 * without reporting unrelated activity there. Making, writing in, removing and remaking the
 * watched folder each register.
 */
#include "platform/foundation/FolderWatch.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::platform {
namespace {

TEST(FolderWatchTest, SeesChangesInFoldersMadeLaterUnderTheirNearestParent) {
    testing::TemporaryFolder folder;
    const auto present = folder / "share" / "applications";
    const auto missing = folder / "home" / ".local" / "share" / "flatpak" / "applications";
    std::filesystem::create_directories(present);
    FolderWatch watch({present, missing});
    // Right after construction changed() gives true once.
    EXPECT_TRUE(watch.changed());
    EXPECT_FALSE(watch.changed());

    // Elsewhere under the parent that stands in for the missing folder: nothing.
    std::filesystem::create_directories(folder / "elsewhere");
    // The temporary root is the nearest existing parent of the missing path, yet these changes in
    // it must not count.
    std::ofstream(folder / "file") << "x";
    EXPECT_FALSE(watch.changed());

    const struct {
        std::string name;
        std::function<void()> change;
        bool changed;
    } steps[] = {
        {"part of the way made", [&] { std::filesystem::create_directories(folder / "home" / ".local"); }, false},
        {"the folder made", [&] { std::filesystem::create_directories(missing); }, true},
        {"an entry written in it", [&] { std::ofstream(missing / "a.desktop") << "[Desktop Entry]\n"; }, true},
        {"nothing", [] {}, false},
        {"an entry written in the other", [&] { std::ofstream(present / "b.desktop") << "[Desktop Entry]\n"; }, true},
        {"the folder removed", [&] { std::filesystem::remove_all(missing); }, true},
        {"made again", [&] { std::filesystem::create_directories(missing); }, true},
        {"written in again", [&] { std::ofstream(missing / "c.desktop") << "[Desktop Entry]\n"; }, true},
    };
    // Steps run in order, each building on the folder state left by the one before.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(watch.changed(), step.changed);
        // A second call right away shows the first one used up the report.
        EXPECT_FALSE(watch.changed());
    }
}

}  // namespace
}  // namespace tidewell::platform
