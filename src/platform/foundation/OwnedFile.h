#pragma once

#include "platform/foundation/StorageError.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// A file the app owns. It is written whole and atomically (a temporary file in
// the same folder, then a rename) and readable by its owner only; missing
// folders are created for the owner only.
class OwnedFile final {
public:
    explicit OwnedFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // The contents; no value when the file does not exist.
    std::expected<std::optional<std::string>, StorageError> read() const;

    std::expected<void, StorageError> write(std::string_view contents) const;

    // Renames the file beside itself with the moment in its name
    // ("Name.unreadable-20250301T093000Z.json"), so a file that cannot be read
    // is kept rather than overwritten. Returns the new path.
    std::expected<std::filesystem::path, StorageError> setAside(std::chrono::sys_seconds now) const;

private:
    std::filesystem::path path_;
};

}  // namespace tidewell::platform
