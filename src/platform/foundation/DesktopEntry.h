#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// The "[Desktop Entry]" group of a freedesktop.org desktop entry file: the
// Linux counterpart of an application bundle's Info dictionary. Localized keys
// keep their locale in the key ("Name[de]"); escapes in values are resolved.
class DesktopEntry final {
public:
    // No value when the file cannot be read or has no "[Desktop Entry]" group.
    static std::optional<DesktopEntry> read(const std::filesystem::path& file);
    static std::optional<DesktopEntry> parse(std::string_view text);

    std::optional<std::string> value(std::string_view key) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// One argument of an "Exec" key, written so a launcher passes it on exactly as
// it stands: quoted, with the quoting's and the file's own escapes, and "%"
// doubled so it is never read as a field code.
std::string desktopEntryExecArgument(std::string_view argument);

}  // namespace tidewell::platform
