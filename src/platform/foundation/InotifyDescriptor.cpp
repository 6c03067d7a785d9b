/*
 * Owns an inotify descriptor opened non-blocking and close-on-exec. watch and unwatch add and
 * remove watches. drain reads the queue in 4096-byte chunks until it is empty and hands each event
 * to a callback. The name in each Event points into drain's local buffer, so it stays valid only
 * during that callback.
 */
#include "platform/foundation/InotifyDescriptor.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tidewell::platform {

InotifyDescriptor::InotifyDescriptor() : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

InotifyDescriptor::~InotifyDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<int, std::errc> InotifyDescriptor::watch(const std::filesystem::path& path, std::uint32_t events) const {
    if (descriptor_ < 0) return std::unexpected(std::errc::bad_file_descriptor);
    const int watch = ::inotify_add_watch(descriptor_, path.c_str(), events);
    if (watch < 0) return std::unexpected(static_cast<std::errc>(errno));
    return watch;
}

void InotifyDescriptor::unwatch(int watch) const {
    if (descriptor_ >= 0 && watch >= 0) ::inotify_rm_watch(descriptor_, watch);
}

bool InotifyDescriptor::drain(const std::function<void(const Event&)>& handle) const {
    if (descriptor_ < 0) return false;
    bool any = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    // The descriptor never blocks, so read returns -1 once the queue is empty, and that ends the
    // loop.
    for (ssize_t count; (count = ::read(descriptor_, buffer.data(), buffer.size())) > 0;) {
        any = true;
        if (!handle) continue;
        for (const char* at = buffer.data(); at < buffer.data() + count;) {
            inotify_event event;
            std::memcpy(&event, at, sizeof event);
            const char* name = at + sizeof event;
            handle(
                Event{event.wd, event.mask, event.len > 0 ? std::string_view(name, ::strnlen(name, event.len)) : ""});
            at += sizeof event + event.len;
        }
    }
    return any;
}

}  // namespace tidewell::platform
