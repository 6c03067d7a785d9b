/*
 * Finds the image file for a desktop entry's icon. It reads the entry's Icon key and accepts an
 * absolute path that names a regular file. Otherwise it searches the hicolor theme under each XDG
 * data folder, then /usr/share/pixmaps. The theme search tries size first, then folder, then
 * extension, so a scalable icon in any folder beats a 48-pixel one in the user's own folder.
 */
#include "platform/appkit/DesktopEntryIcon.h"

#include "platform/foundation/DesktopEntry.h"

#include <array>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tidewell::platform {
namespace {

// The image kinds a page can draw, best first.
constexpr std::array<std::string_view, 2> iconExtensions{".svg", ".png"};
// The first file found in this order wins.
constexpr std::array<std::string_view, 8> iconSizes{"scalable", "48x48",   "64x64",   "32x32",
                                                    "128x128",  "256x256", "512x512", "24x24"};

bool isFile(const std::filesystem::path& path) {
    // The error_code overload makes a missing or unreadable path count as no file instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The user's folder comes first: XDG_DATA_HOME, or HOME/.local/share when that is unset or empty.
// Each non-empty entry of XDG_DATA_DIRS follows, or /usr/local/share and /usr/share when that is
// empty. For example, "a::b" gives a, then b.
std::vector<std::filesystem::path> dataDirectories(const ProcessEnvironment& environment) {
    std::vector<std::filesystem::path> directories;
    if (const auto home = environment.value("XDG_DATA_HOME"); home && !home->empty()) {
        directories.emplace_back(*home);
    } else if (const auto userHome = environment.value("HOME"); userHome && !userHome->empty()) {
        directories.push_back(std::filesystem::path(*userHome) / ".local/share");
    }
    std::string shared = environment.value("XDG_DATA_DIRS").value_or("");
    if (shared.empty()) shared = "/usr/local/share:/usr/share";
    std::string_view rest = shared;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto folder = rest.substr(0, colon);
        if (!folder.empty()) directories.emplace_back(folder);
        // With no colon left, the whole rest was the last folder, so the loop ends.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return directories;
}

std::optional<std::filesystem::path> themedIcon(const std::string& name, const ProcessEnvironment& environment) {
    const auto directories = dataDirectories(environment);
    for (const auto size : iconSizes) {
        for (const auto& directory : directories) {
            for (const auto extension : iconExtensions) {
                auto candidate = directory / "icons/hicolor" / size / "apps" / (name + std::string(extension));
                if (isFile(candidate)) return candidate;
            }
        }
    }
    // Used only when no theme folder has the name in any size.
    for (const auto extension : iconExtensions) {
        auto candidate = std::filesystem::path("/usr/share/pixmaps") / (name + std::string(extension));
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> desktopEntryIcon(const std::filesystem::path& desktopEntry,
                                                      const ProcessEnvironment& environment) {
    const auto entry = DesktopEntry::read(desktopEntry);
    if (!entry) return std::nullopt;
    const auto icon = entry->value("Icon");
    if (!icon || icon->empty()) return std::nullopt;
    const std::filesystem::path iconPath(*icon);
    // An absolute path that is not a file gives no icon; the theme is not searched.
    if (iconPath.is_absolute()) return isFile(iconPath) ? std::optional(iconPath) : std::nullopt;
    // A name never holds a folder; one that does could reach outside the themes.
    if (icon->find('/') != std::string::npos) return std::nullopt;
    return themedIcon(*icon, environment);
}

}  // namespace tidewell::platform
