/*
 * Keeps, for each file, an inotify watch on the file and one on its folder, both in a shared
 * InotifyDescriptor. opened drains pending events and collects files whose watch reports a change
 * of identity or whose folder shows a new entry under the file's name, then watches those again.
 * Entries can share a watch descriptor, so an old one is dropped only once no entry holds it.
 */
#include "platform/foundation/FileOpenWatch.h"

#include <sys/inotify.h>

#include <algorithm>
#include <utility>

namespace tidewell::platform {
namespace {

// Opened, or unlinked, removed or moved: the two last leave the watch on a file that no path names.
constexpr std::uint32_t fileEvents = IN_OPEN | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// A file made or moved in under a watched file's name.
constexpr std::uint32_t folderEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD;

}  // namespace

FileOpenWatch::FileOpenWatch(const std::vector<std::filesystem::path>& files) {
    for (const auto& path : files) {
        File file{.path = path};
        file.folderWatch = notifier_.watch(path.parent_path(), folderEvents).value_or(-1);
        watchAgain(file);
        files_.push_back(std::move(file));
    }
}

bool FileOpenWatch::watchAgain(File& file) const {
    const int watch = notifier_.watch(file.path, fileEvents).value_or(-1);
    // The same descriptor, or -1 both times, means the path still names the same file or still
    // names nothing.
    if (watch == file.watch) return false;
    // The old watch may still hold a file that no path names.
    unwatchIfUnused(std::exchange(file.watch, watch));
    return watch >= 0;
}

void FileOpenWatch::unwatchIfUnused(int watch) const {
    if (watch >= 0 && std::ranges::none_of(files_, [watch](const File& file) {
            return file.watch == watch || file.folderWatch == watch;
        }))
        notifier_.unwatch(watch);
}

bool FileOpenWatch::watchPathsAgain() {
    bool replaced = false;
    for (auto& file : files_) {
        unwatchIfUnused(
            std::exchange(file.folderWatch, notifier_.watch(file.path.parent_path(), folderEvents).value_or(-1)));
        replaced = watchAgain(file) || replaced;
    }
    return replaced;
}

bool FileOpenWatch::opened() {
    bool opened = false;
    std::vector<File*> replaced;
    notifier_.drain([&](const InotifyDescriptor::Event& event) {
        // Events were lost, so every file counts as opened and is watched again.
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            opened = true;
            for (auto& file : files_) replaced.push_back(&file);
            return;
        }
        for (auto& file : files_) {
            if (event.watch == file.watch) {
                if ((event.mask & IN_OPEN) != 0) opened = true;
                if ((event.mask & (IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
                    replaced.push_back(&file);
            } else if (event.watch == file.folderWatch && event.name == file.path.filename().native()) {
                replaced.push_back(&file);
            }
        }
    });
    // watchAgain is called first so it is never skipped; a file listed twice returns false the
    // second time.
    for (auto* file : replaced) opened = watchAgain(*file) || opened;
    return opened;
}

}  // namespace tidewell::platform
