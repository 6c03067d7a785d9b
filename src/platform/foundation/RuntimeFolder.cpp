/*
 * Creates or validates the per-user runtime folder, reporting each failing system call with its
 * error text.
 */
#include "platform/foundation/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace tidewell::platform {

std::expected<std::filesystem::path, StorageError> ensureRuntimeFolder(const StandardDirectories& directories) {
    const auto base = directories.runtime();
    // Without XDG_RUNTIME_DIR and with TMPDIR unset, user id 1000 gets "/tmp/tidewell-1000".
    const auto folder = base ? *base / "tidewell" : directories.temporary() / fmt::format("tidewell-{}", ::geteuid());
    // Only the last component is made, so a missing parent fails; an existing folder is allowed
    // here and checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected(
            StorageError{fmt::format("Could not create the folder {}: {}", folder.string(), std::strerror(errno))});
    }
    struct stat status {};
    // lstat does not follow links, so a symbolic link fails the directory test.
    if (::lstat(folder.c_str(), &status) != 0) {
        return std::unexpected(
            StorageError{fmt::format("Could not inspect the folder {}: {}", folder.string(), std::strerror(errno))});
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        return std::unexpected(StorageError{
            fmt::format("The folder {} is not a private folder of this user; refusing to use it", folder.string())});
    }
    return folder;
}

}  // namespace tidewell::platform
