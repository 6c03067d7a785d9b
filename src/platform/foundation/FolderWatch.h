#pragma once

#include <filesystem>
#include <vector>

namespace tidewell::platform {

// Tells whether anything in some folders changed since it was last asked: an
// entry added, removed, renamed or written, even in place, or a folder made or
// removed. It watches through inotify, so asking costs one read while nothing
// changed; a folder it cannot watch is compared by its modification time
// instead, which shows entries added and removed but not written in place.
class FolderWatch final {
public:
    explicit FolderWatch(std::vector<std::filesystem::path> folders);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // True at the first call, and whenever something changed since the last.
    bool changed();

private:
    struct Folder {
        std::filesystem::path path;
        // -1 while not watched: missing, or no watch could be had.
        int watch = -1;
        std::filesystem::file_time_type time = std::filesystem::file_time_type::min();
    };

    // Watches each folder that is not watched yet; true when any of those
    // appeared, went or changed its time since the last call.
    bool watchFolders();
    // Whether the watches saw anything; drops the watches of folders that went.
    bool drainEvents();

    std::vector<Folder> folders_;
    int notifier_ = -1;
    bool asked_ = false;
};

}  // namespace tidewell::platform
