#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace tidewell::platform {

// An inotify descriptor that never blocks, and the drain of what it queued.
class InotifyDescriptor final {
public:
    struct Event {
        int watch = -1;
        std::uint32_t mask = 0;
        // The entry's name, for an event inside a watched folder.
        std::string_view name;
    };

    InotifyDescriptor();
    ~InotifyDescriptor();
    InotifyDescriptor(const InotifyDescriptor&) = delete;
    InotifyDescriptor& operator=(const InotifyDescriptor&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    // The watch of the file's inode: the same for another path to it, or for
    // a second call, which replaces its events (adds to them with IN_MASK_ADD).
    std::expected<int, std::errc> watch(const std::filesystem::path& path, std::uint32_t events) const;
    void unwatch(int watch) const;
    // Hands every queued event to `handle`; whether there was any.
    bool drain(const std::function<void(const Event&)>& handle = {}) const;

private:
    int descriptor_ = -1;
};

}  // namespace tidewell::platform
