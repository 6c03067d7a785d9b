#pragma once

#include "platform/foundation/StorageError.h"
#include "platform/logging/Logger.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tidewell::platform {

// Like `mkdir -p`, but every folder it creates is for the owner only (0700);
// the folders the app keeps its files in are made this way.
std::expected<void, StorageError> createOwnerOnlyFolders(const std::filesystem::path& folder);

// A file the app owns. It is written whole and atomically (a temporary file in
// the same folder, synced, then a rename, then the folder synced, so that a
// write that succeeded survives a power loss) and readable by its owner only;
// missing folders are created for the owner only.
template <class T>
struct OwnedFileContents {
    std::optional<T> value;                    // no value: no file, or an unreadable one now set aside
    std::optional<StorageError> writeBlocker;  // an unreadable file that could not be set aside
};

class OwnedFile final {
public:
    explicit OwnedFile(std::filesystem::path path) : path_(std::move(path)) {}
    // One that reads only as a regular file of at most `maximumSize` bytes and
    // never through a link: a link, a FIFO, a device or a larger file fails to
    // read, for a file that someone could replace with a link to /dev/zero
    // (which reads without end) or with a FIFO (which never opens).
    static OwnedFile regularOfAtMost(std::filesystem::path path, std::size_t maximumSize) {
        OwnedFile file(std::move(path));
        file.maximumSize_ = maximumSize;
        return file;
    }

    const std::filesystem::path& path() const { return path_; }

    // The contents; no value when the file does not exist.
    std::expected<std::optional<std::string>, StorageError> read() const;

    std::expected<void, StorageError> write(std::string_view contents) const;
    // The pieces one after another, so that a large file's text need not be
    // joined in memory first.
    std::expected<void, StorageError> write(std::span<const std::string> pieces) const;
    std::expected<void, StorageError> write(std::span<const std::string_view> pieces) const;

    // A file that does not exist is removed already.
    std::expected<void, StorageError> remove() const;

    // Removes the temporary files that writes in `folder` left when they were
    // cut short (the program was killed mid-write): this user's, that no
    // write still holds. Answers how many went.
    static std::size_t removeStaleWrites(const std::filesystem::path& folder);

    // Renames the file beside itself with the moment in its name
    // ("Name.unreadable-20250301T093000Z.json"), so a file that cannot be read
    // is kept rather than overwritten. Returns the new path.
    std::expected<std::filesystem::path, StorageError> setAside(std::chrono::sys_seconds now) const;

    // Reads and decodes the file. `decode` takes the text and returns the value or
    // a description of what is wrong with it. A file that exists but cannot be
    // read or decoded is set aside and logged; if even that fails, the result
    // carries a `writeBlocker` and nothing may be written over it.
    template <class T, class Decode>
    OwnedFileContents<T> readKeepingUnreadable(Decode decode, std::chrono::system_clock::time_point now,
                                               const Logger& logger) const {
        auto text = read();
        std::string problem;
        if (!text) {
            problem = text.error().description;
        } else if (!text->has_value()) {
            return {};
        } else {
            std::expected<T, std::string> decoded = decode(std::string_view(**text));
            if (decoded) return {std::move(*decoded), std::nullopt};
            problem = std::move(decoded.error());
        }
        return {std::nullopt, keepUnreadable(problem, now, logger)};
    }

private:
    template <class Piece>
    std::expected<void, StorageError> writePieces(std::span<const Piece> pieces) const;

    std::optional<StorageError> keepUnreadable(std::string_view problem, std::chrono::system_clock::time_point now,
                                               const Logger& logger) const;

    std::filesystem::path path_;
    std::optional<std::size_t> maximumSize_;
};

}  // namespace tidewell::platform
