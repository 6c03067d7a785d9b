/*
 * Writes a desktop entry for the "tidewell:" scheme: `contents` renders it with the executable
 * quoted for the Exec key and a %u placeholder for the URL, and `install` puts it in the
 * applications folder and returns where it went.
 */
#include "app/shell/URLSchemeHandlerEntry.h"

#include "platform/foundation/DesktopEntry.h"
#include "platform/foundation/OwnedFile.h"

namespace tidewell::app {

std::string URLSchemeHandlerEntry::contents(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tidewell\n"
           "Exec=" +
           platform::desktopEntryExecArgument(executable.string()) +
           " %u\n"
           "MimeType=x-scheme-handler/tidewell;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::expected<std::filesystem::path, platform::StorageError> URLSchemeHandlerEntry::install(
    const std::filesystem::path& applicationsFolder, const std::filesystem::path& executable) {
    std::error_code error;
    // This succeeds when the folder already exists; any failure is returned as a storage error
    // before anything is written.
    std::filesystem::create_directories(applicationsFolder, error);
    if (error) return std::unexpected(platform::StorageError{error.message()});
    const platform::OwnedFile file(applicationsFolder / fileName);
    if (auto written = file.write(contents(executable)); !written) return std::unexpected(written.error());
    return file.path();
}

}  // namespace tidewell::app
