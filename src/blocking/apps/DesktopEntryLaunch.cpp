/*
 * Copies the launch keys Exec, TryExec, Path, X-Flatpak and X-SnapInstanceName from a desktop
 * entry into a DesktopEntryLaunch, each as entry.value returns it.
 */
#include "blocking/apps/DesktopEntryLaunch.h"

#include "platform/foundation/DesktopEntry.h"

namespace tidewell {

DesktopEntryLaunch DesktopEntryLaunch::of(const platform::DesktopEntry& entry) {
    return {
        .exec = entry.value("Exec"),
        .tryExec = entry.value("TryExec"),
        .workingFolder = entry.value("Path"),
        .flatpak = entry.value("X-Flatpak"),
        .snapInstanceName = entry.value("X-SnapInstanceName"),
    };
}

}  // namespace tidewell
