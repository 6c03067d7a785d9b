#pragma once

#include "platform/foundation/InotifyDescriptor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tidewell::platform {

// Tells whether anything in some folders changed since it was last asked: an
// entry added, removed, renamed or written, even in place, or a folder made or
// removed. It watches through inotify, so asking costs one read while nothing
// changed. A folder that does not exist is waited for by a watch on its
// nearest existing parent, which tries again only when the next folder on the
// way appears; a folder it cannot watch is compared by its modification time
// instead, which shows entries added and removed but not written in place.
class FolderWatch final {
public:
    explicit FolderWatch(std::vector<std::filesystem::path> folders);

    // True at the first call, and whenever something changed since the last.
    bool changed();

private:
    struct Folder {
        std::filesystem::path path;
        // -1 while not watched: missing, or no watch could be had.
        int watch = -1;
        // While it is missing: the watch of its nearest existing parent, and
        // the name in that parent on the way to it.
        int parentWatch = -1;
        std::string nextName;
        std::filesystem::file_time_type time = std::filesystem::file_time_type::min();
    };

    // Watches each folder that is not watched yet and may be now; true when
    // any of those appeared, went or changed its time since the last call.
    bool watchFolders();
    // Whether the watches saw anything in the folders; marks those to watch again.
    bool drainEvents();

    InotifyDescriptor notifier_;
    std::vector<Folder> folders_;
    bool asked_ = false;
    // Set when a folder may now be watched: it went, or a parent showed the way to it.
    bool lookAgain_ = true;
};

}  // namespace tidewell::platform
