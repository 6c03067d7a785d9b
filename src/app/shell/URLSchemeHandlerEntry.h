#pragma once

#include "platform/foundation/StorageError.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tidewell::app {

// The desktop entry that makes this program the handler of "tidewell:" URLs,
// so the browser can hand it the sign-in callback; the program started for it
// passes the URL on to the running one.
struct URLSchemeHandlerEntry {
    // Its desktop id, "tidewell", is also the one the application blocker never touches.
    // The application's own identifier among installed applications.
    static constexpr std::string_view desktopEntryId = "tidewell";
    static constexpr std::string_view fileName = "tidewell.desktop";

    static std::string contents(const std::filesystem::path& executable);
    // Writes the entry into `applicationsFolder`, creating the folder when needed.
    static std::expected<std::filesystem::path, platform::StorageError> install(
        const std::filesystem::path& applicationsFolder, const std::filesystem::path& executable);
};

}  // namespace tidewell::app
