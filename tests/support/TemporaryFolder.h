/*
 * Creates a uniquely named folder under the given parent, which is the system's temporary folder
 * by default, and deletes it with everything inside it on destruction. Copying is disabled, so
 * only one object ever removes the folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tidewell::testing {

// A fresh private folder for one test, removed with everything in it afterwards.
class TemporaryFolder final {
public:
    explicit TemporaryFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / "tidewell-test-XXXXXX").string();
        // mkdtemp replaces the six X's in place and creates the folder with access for its owner
        // only; a null result means nothing was created.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

}  // namespace tidewell::testing
