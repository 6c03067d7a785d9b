#pragma once

#include "platform/foundation/InotifyDescriptor.h"

#include <filesystem>
#include <vector>

namespace tidewell::platform {

// Tells whether any of some files was opened since it was last asked, which
// includes a program file that a process starts or execs. It watches through
// inotify, so asking costs one read; a file missing or that cannot be watched
// is left out until its folder shows it. A file replaced under its path (as a
// package upgrade replaces a program) is watched again under the new one, and
// counts as opened then, since the new file may have run before it was.
class FileOpenWatch final {
public:
    explicit FileOpenWatch(const std::vector<std::filesystem::path>& files);

    bool opened();
    // Watches every file and its folder again under their paths: a folder
    // replaced, or removed and made again, leaves the watches on what no path
    // names, and no event tells it. Whether any path names another file than
    // was watched, which counts as opened.
    bool watchPathsAgain();

private:
    struct File {
        std::filesystem::path path;
        // -1 while not watched.
        int watch = -1;
        int folderWatch = -1;
    };

    // Watches the file under its path again; whether that is another file than before.
    bool watchAgain(File& file) const;
    // Drops a watch that no file holds any longer.
    void unwatchIfUnused(int watch) const;

    InotifyDescriptor notifier_;
    std::vector<File> files_;
};

}  // namespace tidewell::platform
