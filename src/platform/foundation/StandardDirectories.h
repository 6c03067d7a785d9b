#pragma once

#include "platform/foundation/ProcessEnvironment.h"

#include <filesystem>
#include <optional>

namespace tidewell::platform {

// The user's folders by the XDG base-directory rules. A variable counts only
// when it holds an absolute path; otherwise the default under the home folder
// is used ($HOME, else the user's entry in the password database). Never a
// shared temporary folder: without a home folder there is no answer.
class StandardDirectories final {
public:
    explicit StandardDirectories(const ProcessEnvironment& environment) : environment_(environment) {}

    // Application Support: $XDG_DATA_HOME, else ~/.local/share.
    std::optional<std::filesystem::path> applicationSupport() const;

    // Preferences: $XDG_CONFIG_HOME, else ~/.config.
    std::optional<std::filesystem::path> preferences() const;

    // Sockets and per-run files: $XDG_RUNTIME_DIR only, since no folder under
    // the home folder has its lifetime and access rules.
    std::optional<std::filesystem::path> runtime() const;

    // Where temporary files go: $TMPDIR, else /tmp.
    std::filesystem::path temporary() const;

private:
    std::optional<std::filesystem::path> xdgFolder(const char* variable, const char* underHome) const;
    std::optional<std::filesystem::path> home() const;

    const ProcessEnvironment& environment_;
};

}  // namespace tidewell::platform
