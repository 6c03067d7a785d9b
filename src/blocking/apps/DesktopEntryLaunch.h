#pragma once

#include <optional>
#include <string>

namespace tidewell {

namespace platform {
class DesktopEntry;
}

// What a desktop entry names to start its application: the keys by which its
// processes are told apart. A chosen application keeps the last one its entry
// showed, so that its programs stay known once the entry is hidden, removed
// or renamed.
struct DesktopEntryLaunch {
    std::optional<std::string> exec{};
    std::optional<std::string> tryExec{};
    // "Path": the folder the command runs in.
    std::optional<std::string> workingFolder{};
    // "X-Flatpak" and "X-SnapInstanceName".
    std::optional<std::string> flatpak{};
    std::optional<std::string> snapInstanceName{};

    static DesktopEntryLaunch of(const platform::DesktopEntry& entry);

    bool operator==(const DesktopEntryLaunch&) const = default;
};

}  // namespace tidewell
