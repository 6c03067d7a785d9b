#pragma once

#include <filesystem>
#include <vector>

namespace tidewell::platform {

// Tells whether any of some files was opened since it was last asked, which
// includes a program file that a process starts or execs. It watches through
// inotify, so asking costs one read; a file missing or that cannot be watched
// is left out.
class FileOpenWatch final {
public:
    explicit FileOpenWatch(const std::vector<std::filesystem::path>& files);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool opened();

private:
    int notifier_ = -1;
};

}  // namespace tidewell::platform
