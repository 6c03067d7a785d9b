#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tidewell::localdeployment {

// Keeps a data file to one deployment: two would each write their whole
// account over the other's. The lock is a file beside the data file
// ("<name>.lock") that holds its holder's process id for people to read; it is
// held while this lives, and the system lets go of it when the process ends,
// however it ends.
class DataFileLock final {
public:
    // Takes the lock of `dataFile`, creating its folder (owner-only) when
    // needed. Fails, with a text that names the process holding it (as the
    // system's table of locks has it), when another deployment has it; fails
    // too when the lock file is not a regular file with one link.
    static std::expected<DataFileLock, std::string> claim(const std::filesystem::path& dataFile);

    DataFileLock(DataFileLock&& other) noexcept;
    DataFileLock& operator=(DataFileLock&&) = delete;
    ~DataFileLock();

private:
    explicit DataFileLock(int descriptor) : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

}  // namespace tidewell::localdeployment
