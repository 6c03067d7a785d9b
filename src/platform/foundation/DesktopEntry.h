#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

// The "[Desktop Entry]" group of a freedesktop.org desktop entry file, read as
// GLib reads it for the desktop: the Linux counterpart of an application
// bundle's Info dictionary. Localized keys keep their locale in the key
// ("Name[de]"); escapes in values are resolved. A file that is no key file
// (a line that is neither a group, a key nor a comment) gives no entry.
class DesktopEntry final {
public:
    // No value when the file cannot be read or has no "[Desktop Entry]" group.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file);
    // Also reads another group of a file in the same format ("Application"
    // of a Flatpak sandbox's "/.flatpak-info").
    static std::optional<DesktopEntry> parse(std::string_view text, const char* group = "Desktop Entry");

    std::optional<std::string> value(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// One argument of an "Exec" key, written so a launcher passes it on exactly as
// it stands: quoted, with the quoting's and the file's own escapes, and "%"
// doubled so it is never read as a field code.
std::string desktopEntryExecArgument(std::string_view argument);

// The arguments of an "Exec" value (its file escapes already resolved):
// words split at blanks, double quotes and their escapes resolved, field codes
// ("%f", "%U", ...) left out and "%%" read as "%".
std::vector<std::string> desktopEntryExecArguments(std::string_view command);

}  // namespace tidewell::platform
