#include "platform/foundation/OwnedFile.h"

#include "platform/foundation/Iso8601DateText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tidewell::platform {

namespace {

std::string systemErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

StorageError failure(std::string_view what, const std::filesystem::path& path, int error) {
    return StorageError{fmt::format("{} {}: {}", what, path.string(), systemErrorText(error))};
}

std::expected<void, StorageError> writeAll(int descriptor, std::string_view contents,
                                           const std::filesystem::path& path) {
    while (!contents.empty()) {
        const ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure("Could not write", path, errno));
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(descriptor) != 0) return std::unexpected(failure("Could not write", path, errno));
    return {};
}

}  // namespace

std::expected<void, StorageError> createOwnerOnlyFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(failure("Could not create the folder", partial, errno));
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return std::unexpected(failure("Could not create the folder", folder, ENOTDIR));
    }
    return {};
}

std::expected<std::optional<std::string>, StorageError> OwnedFile::read() const {
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(failure("Could not open", path_, errno));
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int error = errno;
            ::close(descriptor);
            return std::unexpected(failure("Could not read", path_, error));
        }
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return std::optional<std::string>(std::move(contents));
}

std::expected<void, StorageError> OwnedFile::write(std::string_view contents) const {
    const auto folder = path_.parent_path();
    if (auto created = createOwnerOnlyFolders(folder); !created) return created;

    // mkstemp creates the file with owner-only permissions and a name no one else can predict.
    std::string temporaryName = (folder / ".tidewell-write-XXXXXX").string();
    const int descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(failure("Could not create a temporary file in", folder, errno));

    auto written = writeAll(descriptor, contents, temporaryName);
    if (::close(descriptor) != 0 && written)
        written = std::unexpected(failure("Could not write", temporaryName, errno));
    if (written && ::rename(temporaryName.c_str(), path_.c_str()) != 0) {
        written = std::unexpected(failure("Could not replace", path_, errno));
    }
    if (!written) ::unlink(temporaryName.c_str());
    return written;
}

std::expected<void, StorageError> OwnedFile::remove() const {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(failure("Could not remove", path_, errno));
    return {};
}

std::expected<std::filesystem::path, StorageError> OwnedFile::setAside(std::chrono::sys_seconds now) const {
    std::string stamp = iso8601DateText(now);
    std::erase_if(stamp, [](char character) { return character == '-' || character == ':'; });
    const std::string stem = path_.stem().string();
    const std::string extension = path_.extension().string();
    for (int attempt = 1;; ++attempt) {
        const std::string suffix = attempt == 1 ? stamp : fmt::format("{}-{}", stamp, attempt);
        const auto aside = path_.parent_path() / fmt::format("{}.unreadable-{}{}", stem, suffix, extension);
        // Never over a copy set aside earlier in the same second.
        std::error_code error;
        if (std::filesystem::exists(aside, error) || error) {
            if (error)
                return std::unexpected(
                    StorageError{fmt::format("Could not move aside {}: {}", path_.string(), error.message())});
            continue;
        }
        if (::rename(path_.c_str(), aside.c_str()) != 0)
            return std::unexpected(failure("Could not move aside", path_, errno));
        return aside;
    }
}

std::optional<StorageError> OwnedFile::keepUnreadable(std::string_view problem,
                                                      std::chrono::system_clock::time_point now,
                                                      const Logger& logger) const {
    const auto aside = setAside(std::chrono::floor<std::chrono::seconds>(now));
    if (aside) {
        logger.error("Could not read {} ({}); kept it as {} and started afresh", Public{path_.string()},
                     Public{problem}, Public{aside->string()});
        return std::nullopt;
    }
    logger.fault("Could not read {} ({}) nor set it aside ({}); it will not be written over", Public{path_.string()},
                 Public{problem}, Public{aside.error().description});
    return StorageError{fmt::format("{} could not be read and is kept as it is", path_.string())};
}

}  // namespace tidewell::platform
