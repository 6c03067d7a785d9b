#include "platform/foundation/FileOpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace tidewell::platform {

FileOpenWatch::FileOpenWatch(const std::vector<std::filesystem::path>& files)
    : notifier_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (notifier_ < 0) return;
    for (const auto& file : files) ::inotify_add_watch(notifier_, file.c_str(), IN_OPEN);
}

FileOpenWatch::~FileOpenWatch() {
    if (notifier_ >= 0) ::close(notifier_);
}

bool FileOpenWatch::opened() {
    if (notifier_ < 0) return false;
    bool opened = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    while (::read(notifier_, buffer.data(), buffer.size()) > 0) opened = true;
    return opened;
}

}  // namespace tidewell::platform
