#include "DataFileLock.h"

#include "platform/foundation/OwnedFile.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace tidewell::localdeployment {
namespace {

// The holder writes its id once it has the lock, so a reader may come
// between the two and find none yet.
std::optional<int> holderOf(int descriptor) {
    char text[32] = {};
    const auto read = ::pread(descriptor, text, sizeof text - 1, 0);
    const std::string_view digits(text, read > 0 ? static_cast<std::size_t>(read) : 0);
    int pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || pid <= 0 || digits.substr(end - digits.data()) != "\n") return std::nullopt;
    return pid;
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
    const int descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (descriptor < 0)
        return std::unexpected(fmt::format("cannot open {}: {}", lockFile.string(), std::strerror(errno)));
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int failure = errno;
        std::string refusal = failure == EWOULDBLOCK
                                  ? heldBy(holderOf(descriptor), dataFile)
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
