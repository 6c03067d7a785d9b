#include "platform/foundation/FolderWatch.h"

#include <sys/inotify.h>

#include <algorithm>
#include <system_error>

namespace tidewell::platform {
namespace {

// Added to what the watch of the same folder holds already: a watched folder
// may be another's nearest parent.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                        IN_MASK_ADD;
constexpr std::uint32_t parentEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;

std::filesystem::file_time_type modificationTime(const std::filesystem::path& folder) {
    std::error_code missing;
    const auto time = std::filesystem::last_write_time(folder, missing);
    return missing ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

FolderWatch::FolderWatch(std::vector<std::filesystem::path> folders) {
    for (auto& folder : folders) folders_.emplace_back().path = std::move(folder);
}

bool FolderWatch::changed() {
    // Events first: a folder that went is then looked for again below.
    bool changed = drainEvents();
    changed = watchFolders() || changed;
    changed = changed || !asked_;
    asked_ = true;
    return changed;
}

bool FolderWatch::watchFolders() {
    bool changed = false;
    const bool lookAgain = std::exchange(lookAgain_, false);
    for (auto& folder : folders_) {
        if (folder.watch >= 0) continue;
        // Neither watched nor waited for: compared by its time alone, and watched once that moves.
        const bool polled = folder.parentWatch < 0;
        if (!lookAgain && !polled) continue;
        const auto before = folder.time;
        folder.time = modificationTime(folder.path);
        if (!lookAgain && folder.time == before) continue;
        // Watched before its time is read again, so a change between the two shows.
        const auto watch = notifier_.watch(folder.path, watchedEvents);
        folder.watch = watch.value_or(-1);
        folder.parentWatch = -1;
        if (!watch &&
            (watch.error() == std::errc::no_such_file_or_directory || watch.error() == std::errc::not_a_directory)) {
            for (auto on = folder.path; on.has_relative_path() && on != on.parent_path(); on = on.parent_path()) {
                const auto parent = notifier_.watch(on.parent_path(), parentEvents);
                if (!parent) continue;
                folder.parentWatch = *parent;
                folder.nextName = on.filename().native();
                break;
            }
        }
        folder.time = modificationTime(folder.path);
        changed = changed || folder.time != before;
    }
    return changed;
}

bool FolderWatch::drainEvents() {
    bool changed = false;
    notifier_.drain([&](const InotifyDescriptor::Event& event) {
        const bool overflow = (event.mask & IN_Q_OVERFLOW) != 0;
        if (overflow) changed = lookAgain_ = true;
        for (auto& folder : folders_) {
            if (overflow) folder.watch = -1;
            if (folder.watch == event.watch) {
                changed = true;
                // Moved away, its watch would follow it elsewhere; gone, it is waited for again.
                if ((event.mask & IN_MOVE_SELF) != 0) notifier_.unwatch(event.watch);
                if ((event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF)) != 0) {
                    folder.watch = -1;
                    lookAgain_ = true;
                }
            } else if (folder.watch < 0 && folder.parentWatch == event.watch &&
                       ((event.mask & (IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF)) != 0 ||
                        event.name == folder.nextName)) {
                lookAgain_ = true;
            }
        }
    });
    return changed;
}

}  // namespace tidewell::platform
