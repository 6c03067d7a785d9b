#include "platform/foundation/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace tidewell::platform {
namespace {

constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::filesystem::file_time_type modificationTime(const std::filesystem::path& folder) {
    std::error_code missing;
    const auto time = std::filesystem::last_write_time(folder, missing);
    return missing ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

FolderWatch::FolderWatch(std::vector<std::filesystem::path> folders)
    : notifier_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (auto& folder : folders) folders_.push_back({std::move(folder)});
}

FolderWatch::~FolderWatch() {
    if (notifier_ >= 0) ::close(notifier_);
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
    for (auto& folder : folders_) {
        if (folder.watch >= 0) continue;
        // Watched before its time is read, so a change between the two shows.
        if (notifier_ >= 0) folder.watch = ::inotify_add_watch(notifier_, folder.path.c_str(), watchedEvents);
        const auto time = modificationTime(folder.path);
        changed = changed || time != folder.time;
        folder.time = time;
    }
    return changed;
}

bool FolderWatch::drainEvents() {
    if (notifier_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (ssize_t count; (count = ::read(notifier_, buffer.data(), buffer.size())) > 0;) {
        changed = true;
        for (const char* at = buffer.data(); at < buffer.data() + count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Moved away, its watch would follow it elsewhere.
            if ((event->mask & IN_MOVE_SELF) != 0) ::inotify_rm_watch(notifier_, event->wd);
            // The folder went (or the queue overflowed): watch it afresh.
            if ((event->mask & (IN_IGNORED | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0) {
                for (auto& folder : folders_)
                    if (folder.watch == event->wd || (event->mask & IN_Q_OVERFLOW) != 0) folder.watch = -1;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    return changed;
}

}  // namespace tidewell::platform
