/*
 * Resolves the user's folders from environment variables, each accepted only as an absolute path;
 * data and config fall back to fixed subfolders of the home folder, which itself falls back to the
 * password database.
 */
#include "platform/foundation/StandardDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tidewell::platform {

namespace {

// Empty and relative values both count as unset, so XDG_DATA_HOME="data" yields ~/.local/share.
std::optional<std::filesystem::path> absolutePath(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::filesystem::path path(*text);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> homeFromPasswordDatabase() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to suggest; 16384 bytes is used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A nonzero return is an error and a null result means no entry for this user; both give no
    // home.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    return absolutePath(result->pw_dir ? std::optional<std::string>(result->pw_dir) : std::nullopt);
}

}  // namespace

std::optional<std::filesystem::path> StandardDirectories::applicationSupport() const {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> StandardDirectories::preferences() const {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> StandardDirectories::runtime() const {
    return absolutePath(environment_.value("XDG_RUNTIME_DIR"));
}

std::filesystem::path StandardDirectories::temporary() const {
    return absolutePath(environment_.value("TMPDIR")).value_or("/tmp");
}

std::optional<std::filesystem::path> StandardDirectories::xdgFolder(const char* variable, const char* underHome) const {
    if (auto configured = absolutePath(environment_.value(variable))) return configured;
    // With HOME=/home/user and XDG_CONFIG_HOME unset, preferences() gives "/home/user/.config".
    if (auto homeFolder = home()) return *homeFolder / underHome;
    return std::nullopt;
}

std::optional<std::filesystem::path> StandardDirectories::home() const {
    if (auto fromEnvironment = absolutePath(environment_.value("HOME"))) return fromEnvironment;
    return homeFromPasswordDatabase();
}

}  // namespace tidewell::platform
