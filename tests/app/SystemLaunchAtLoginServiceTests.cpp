/*
 * Checks the launch-at-login service, which keeps a desktop autostart entry for a program in a
 * given folder. Each test builds the service from an optional folder, an optional executable path,
 * and a URL opener whose launcher only records arguments. The tests cover writing the entry and
 * reading its status, switching it off by hand, and removal. They also cover having no folder or
 * no program, a folder path that is a file, and opening the folder for settings.
 */
#include "app/settings/SystemLaunchAtLoginService.h"

#include "platform/foundation/DesktopEntry.h"
#include "support/TemporaryFolder.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::app {
namespace {

// Records each launch and reports success without starting a process. The using-declaration keeps
// the base class's other launch overloads visible beside this override.
struct RecordingLauncher final : platform::ProcessLauncher {
    using ProcessLauncher::launch;
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments, Exited, Output) override {
        launches.push_back(arguments);
        return {};
    }
    std::vector<std::vector<std::string>> launches;
};

class SystemLaunchAtLoginServiceTest : public ::testing::Test {
protected:
    SystemLaunchAtLoginService serviceFor(std::optional<std::filesystem::path> folder,
                                          std::optional<std::filesystem::path> executable) {
        return {std::move(folder), std::move(executable),
                std::make_shared<platform::URLOpener>(launcher,
                                                      platform::Logger("com.tidewellworks.macos", "LaunchAtLogin",
                                                                       std::make_shared<platform::MemoryLogSink>()))};
    }

    testing::TemporaryFolder home;
    // Both paths are built from the temporary home, so every test writes under it.
    std::filesystem::path autostart = home / "config/autostart";
    std::filesystem::path entry = autostart / "tidewell.desktop";
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(SystemLaunchAtLoginServiceTest, AnAutostartEntryStartsThisProgramUntilItIsRemovedOrSwitchedOff) {
    auto service = serviceFor(autostart, "/opt/Tide well/tidewell");
    // Status is 0 before registering and 1 after; 3 appears when there is no folder or no program.
    EXPECT_EQ(service.status(), 0);

    ASSERT_TRUE(service.registerLoginItem().has_value());
    EXPECT_EQ(service.status(), 1);
    const auto written = platform::DesktopEntry::read(entry);
    ASSERT_TRUE(written.has_value());
    // The program path has a space, so Exec holds it in double quotes.
    EXPECT_EQ(written->value("Exec"), "\"/opt/Tide well/tidewell\"");
    EXPECT_EQ(written->value("Type"), "Application");
    // Only the owner may read and write the entry.
    EXPECT_EQ(std::filesystem::status(entry).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    for (const auto* switchedOff : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        // An entry that is present but marked hidden, or disabled for GNOME autostart, reads as
        // status 0.
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=tidewell\n" << switchedOff;
        EXPECT_EQ(service.status(), 0) << switchedOff;
    }

    ASSERT_TRUE(service.unregisterLoginItem().has_value());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(service.status(), 0);
    // Removing an entry that is already gone still succeeds.
    EXPECT_TRUE(service.unregisterLoginItem().has_value());
}

TEST_F(SystemLaunchAtLoginServiceTest, WithoutAFolderOrAProgramTheLoginItemIsNotFoundAndNothingIsWritten) {
    // Each service is copied out of the initializer list, and neither may create the folder.
    for (auto service : {serviceFor(std::nullopt, "/usr/bin/tidewell"), serviceFor(autostart, std::nullopt)}) {
        EXPECT_EQ(service.status(), 3);
        EXPECT_FALSE(service.registerLoginItem().has_value());
        EXPECT_FALSE(service.unregisterLoginItem().has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(autostart));
}

TEST_F(SystemLaunchAtLoginServiceTest, AFolderThatCannotBeWrittenFailsWithAReason) {
    std::filesystem::create_directories(autostart.parent_path());
    std::ofstream(autostart) << "a file where the folder should be";
    auto service = serviceFor(autostart, "/usr/bin/tidewell");

    const auto registered = service.registerLoginItem();

    ASSERT_FALSE(registered.has_value());
    // The failure carries a non-empty reason, and the status stays 0.
    EXPECT_FALSE(registered.error().empty());
    EXPECT_EQ(service.status(), 0);
}

TEST_F(SystemLaunchAtLoginServiceTest, SettingsOpenTheFolderThatHoldsTheEntry) {
    auto service = serviceFor(home / "my config/autostart", "/usr/bin/tidewell");
    service.openSystemSettings();
    // The space in the folder name is written as %20 in the file URL passed to xdg-open.
    EXPECT_EQ(
        launcher->launches,
        (std::vector<std::vector<std::string>>{{"xdg-open", "file://" + (home / "my%20config/autostart").string()}}));
}

}  // namespace
}  // namespace tidewell::app
