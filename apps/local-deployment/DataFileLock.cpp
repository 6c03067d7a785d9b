#include "DataFileLock.h"

#include "platform/foundation/OwnedFile.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace tidewell::localdeployment {
namespace {

// The process that holds the lock on the file, from the kernel's table of
// locks rather than from the file's text, which anyone who can write the file
// can change. A holder's line reads "1: FLOCK  ADVISORY  WRITE <pid>
// <major>:<minor>:<inode> 0 EOF" (a waiter's has "->" after the number).
std::optional<int> holderOf(const struct stat& file) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        char kind[16] = {};
        int pid = 0;
        unsigned int deviceMajor = 0;
        unsigned int deviceMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %d %x:%x:%llu", kind, &pid, &deviceMajor, &deviceMinor,
                        &inode) != 5)
            continue;
        if (std::string_view(kind) == "FLOCK" && pid > 0 && deviceMajor == major(file.st_dev) &&
            deviceMinor == minor(file.st_dev) && inode == file.st_ino)
            return pid;
    }
    return std::nullopt;
}

std::string heldBy(std::optional<int> holder, const std::filesystem::path& dataFile) {
    if (!holder) return fmt::format("another local deployment already serves {}; end it first", dataFile.string());
    return fmt::format("another local deployment (process {}) already serves {}; end it first (kill {})", *holder,
                       dataFile.string(), *holder);
}

std::filesystem::path lockFileOf(std::filesystem::path dataFile) {
    return dataFile += ".lock";
}

}  // namespace

std::expected<DataFileLock, std::string> DataFileLock::claim(const std::filesystem::path& dataFile) {
    const auto lockFile = lockFileOf(dataFile);
    if (const auto folder = lockFile.parent_path(); !folder.empty()) {
        if (auto made = platform::createOwnerOnlyFolders(folder); !made)
            return std::unexpected(made.error().description);
    }
    // Its holder writes to it, so it must be a file of its own: never a link
    // to another (a symbolic one is not followed, a hard one is refused).
    const auto notItsOwn = [&] {
        return fmt::format("{} is not a regular file with one link; remove it if no deployment serves {}",
                           lockFile.string(), dataFile.string());
    };
    const int descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (descriptor < 0) {
        if (errno == ELOOP) return std::unexpected(notItsOwn());
        return std::unexpected(fmt::format("cannot open {}: {}", lockFile.string(), std::strerror(errno)));
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
        ::close(descriptor);
        return std::unexpected(notItsOwn());
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        std::string refusal = failure == EWOULDBLOCK
                                  ? heldBy(holderOf(opened), dataFile)
                                  : fmt::format("cannot lock {}: {}", lockFile.string(), std::strerror(failure));
        ::close(descriptor);
        return std::unexpected(std::move(refusal));
    }
    const std::string pid = fmt::format("{}\n", ::getpid());
    if (::ftruncate(descriptor, 0) != 0 ||
        ::pwrite(descriptor, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        const int failure = errno;
        ::close(descriptor);
        return std::unexpected(fmt::format("cannot write {}: {}", lockFile.string(), std::strerror(failure)));
    }
    return DataFileLock(descriptor);
}

DataFileLock::DataFileLock(DataFileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

DataFileLock::~DataFileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tidewell::localdeployment
