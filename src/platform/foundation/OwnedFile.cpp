/*
 * Reads and replaces app-owned files with POSIX calls. A write creates missing folders as
 * owner-only and writes every piece into a locked temporary file with a fixed name prefix in the
 * target's folder. It then syncs that file, renames it over the target and syncs the folder. The
 * flock on the temporary file lets removeStaleWrites tell a write in progress from one a killed
 * process left. Reads can be limited to regular files of a maximum size. A file that cannot be
 * read or decoded is renamed aside with a timestamp rather than overwritten.
 */
#include "platform/foundation/OwnedFile.h"

#include "platform/foundation/Iso8601DateText.h"

#include <fcntl.h>
#include <sys/file.h>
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
    // Gives text such as "Could not write /a/b.json: No space left on device" and keeps the errno
    // beside it.
    return StorageError{fmt::format("{} {}: {}", what, path.string(), systemErrorText(error)), error};
}

template <class Piece>
std::expected<void, StorageError> writeAll(int descriptor, std::span<const Piece> pieces,
                                           const std::filesystem::path& path) {
    // Each piece is viewed as a string_view, so a short write resumes by dropping the bytes
    // already written.
    for (std::string_view contents : pieces) {
        while (!contents.empty()) {
            const ssize_t written = ::write(descriptor, contents.data(), contents.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(failure("Could not write", path, errno));
            }
            contents.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    // Syncing before the rename means that after a power loss the new name never points at partial
    // data.
    if (::fsync(descriptor) != 0) return std::unexpected(failure("Could not write", path, errno));
    return {};
}

std::expected<void, StorageError> syncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return std::unexpected(failure("Could not open the folder", folder, errno));
    const bool synced = ::fsync(descriptor) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!synced) return std::unexpected(failure("Could not sync the folder", folder, error));
    return {};
}

// This prefix plus mkstemp's six characters is the exact name shape that removeStaleWrites looks
// for.
constexpr std::string_view temporaryPrefix = ".tidewell-write-";

// Same device and inode means the same file; this detects a name that was unlinked or replaced
// after the file was opened.
bool namesSameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A temporary file for a write, locked for as long as the write holds it
// open, which tells a live write's file from one a killed write left. Locked
// before anyone could take it for stale; -1 with errno set when none could be made.
int createLockedTemporary(const std::filesystem::path& folder, std::string& name) {
    // Three tries (attempts 0, 1 and 2); if every file is lost to clean-up or cannot be locked,
    // the result is -1 with errno EAGAIN.
    for (int attempt = 0;; ++attempt) {
        // mkstemp creates the file with owner-only permissions and a name no one else can predict.
        name = (folder / fmt::format("{}XXXXXX", temporaryPrefix)).string();
        const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor < 0) return -1;
        struct stat opened {};
        struct stat named {};
        // Between its creation and the lock, a start's clean-up may have taken it for stale.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &opened) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && namesSameFile(opened, named))
            return descriptor;
        ::close(descriptor);
        if (attempt == 2) {
            errno = EAGAIN;
            return -1;
        }
    }
}

}  // namespace

// Creates each prefix of the path in turn: "/a/b" tries "/", then "/a", then "/a/b". An existing
// folder (EEXIST) is accepted without changing its permissions.
std::expected<void, StorageError> createOwnerOnlyFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(failure("Could not create the folder", partial, errno));
    }
    std::error_code error;
    // EEXIST also comes back when a file holds the name, so the final path must be a folder; an
    // error in this check counts as not a folder.
    if (!std::filesystem::is_directory(folder, error)) {
        return std::unexpected(failure("Could not create the folder", folder, ENOTDIR));
    }
    return {};
}

// Counts only files it unlinked. A folder that cannot be listed, or that fails midway, ends the
// scan with the count so far.
std::size_t OwnedFile::removeStaleWrites(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto name = entry->path().filename().string();
        // Only names of exactly the prefix plus six characters are candidates, so other files in
        // the folder are never touched.
        if (!name.starts_with(temporaryPrefix) || name.size() != temporaryPrefix.size() + 6) continue;
        const int descriptor = ::open(entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (descriptor < 0) continue;
        // The file is removed only if it is a regular file owned by this user and lockable without
        // waiting, which means no live write holds it, and its name still points to it.
        struct stat opened {};
        struct stat named {};
        // Held locked while the name is checked and removed, so a write that
        // just made it sees it gone and makes another.
        if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::lstat(entry->path().c_str(), &named) == 0 &&
            namesSameFile(opened, named) && ::unlink(entry->path().c_str()) == 0)
            ++removed;
        ::close(descriptor);
    }
    return removed;
}

// With no maximum size, the path opens plainly and links are followed. With one, O_NOFOLLOW makes
// a link fail to open.
std::expected<std::optional<std::string>, StorageError> OwnedFile::read() const {
    // Not blocking, so that a FIFO opens at once, to be refused below.
    const int bounded = maximumSize_ ? O_NOFOLLOW | O_NONBLOCK | O_NOCTTY : 0;
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | bounded);
    if (descriptor < 0) {
        // A missing file is success with no value, which is distinct from an empty file's empty
        // string.
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(failure("Could not open", path_, errno));
    }
    const auto refuse = [&](std::string_view why) {
        ::close(descriptor);
        return std::unexpected(StorageError{fmt::format("Could not read {}: {}", path_.string(), why)});
    };
    struct stat opened {};
    if (maximumSize_ && (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)))
        return refuse("not a regular file");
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
        // The limit is checked after each chunk of up to 16384 bytes. With a 100-byte limit, a
        // 200-byte file fails on its first read; exactly 100 bytes is accepted.
        if (maximumSize_ && contents.size() > *maximumSize_)
            return refuse(fmt::format("larger than {} bytes", *maximumSize_));
    }
    ::close(descriptor);
    return std::optional<std::string>(std::move(contents));
}

std::expected<void, StorageError> OwnedFile::write(std::string_view contents) const {
    return writePieces(std::span<const std::string_view>(&contents, 1));
}

std::expected<void, StorageError> OwnedFile::write(std::span<const std::string> pieces) const {
    return writePieces(pieces);
}

std::expected<void, StorageError> OwnedFile::write(std::span<const std::string_view> pieces) const {
    return writePieces(pieces);
}

// Order matters: write and sync, close, rename, release the lock, then sync the folder. A failure
// before the rename unlinks the temporary file, so the target keeps its old contents.
template <class Piece>
std::expected<void, StorageError> OwnedFile::writePieces(std::span<const Piece> pieces) const {
    const auto folder = path_.parent_path();
    if (auto created = createOwnerOnlyFolders(folder); !created) return created;

    std::string temporaryName;
    const int descriptor = createLockedTemporary(folder, temporaryName);
    if (descriptor < 0) return std::unexpected(failure("Could not create a temporary file in", folder, errno));

    auto written = writeAll(descriptor, pieces, temporaryName);
    // Holds the lock until the file has its name or is gone.
    const int lockHolder = ::dup(descriptor);
    // The dup'd descriptor shares the open file and its flock, so the lock survives this close. A
    // close error is reported only if writing had succeeded.
    if (::close(descriptor) != 0 && written)
        written = std::unexpected(failure("Could not write", temporaryName, errno));
    if (written && ::rename(temporaryName.c_str(), path_.c_str()) != 0) {
        written = std::unexpected(failure("Could not replace", path_, errno));
    }
    if (!written) ::unlink(temporaryName.c_str());
    if (lockHolder >= 0) ::close(lockHolder);
    // The new name is kept only once the folder that holds it is on disk: until
    // then a power loss can bring the old file back.
    if (written) written = syncFolder(folder);
    return written;
}

std::expected<void, StorageError> OwnedFile::remove() const {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(failure("Could not remove", path_, errno));
    return {};
}

std::expected<std::filesystem::path, StorageError> OwnedFile::setAside(std::chrono::sys_seconds now) const {
    // Dashes and colons are stripped from the ISO 8601 text to give a stamp fit for a file name.
    std::string stamp = iso8601DateText(now);
    std::erase_if(stamp, [](char character) { return character == '-' || character == ':'; });
    const std::string stem = path_.stem().string();
    const std::string extension = path_.extension().string();
    // The first try uses the bare stamp, and later tries add "-2", "-3" and so on. Two set-asides
    // in one second give "Name.unreadable-<stamp>.json", then "Name.unreadable-<stamp>-2.json".
    for (int attempt = 1;; ++attempt) {
        const std::string suffix = attempt == 1 ? stamp : fmt::format("{}-{}", stamp, attempt);
        const auto aside = path_.parent_path() / fmt::format("{}.unreadable-{}{}", stem, suffix, extension);
        // Never over a copy set aside earlier in the same second.
        std::error_code error;
        // An error while checking whether the name exists stops here rather than risk renaming
        // over a file.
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

// Sets the file aside at the second of `now`. On success it logs an error and returns no blocker,
// so the caller starts afresh. On failure it logs a fault and returns the StorageError that
// becomes writeBlocker.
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
