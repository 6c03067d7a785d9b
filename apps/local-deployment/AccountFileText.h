#pragma once

#include "platform/foundation/StorageError.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::localdeployment {

// A demo account's file as it is to be written, in pieces that share the
// records' own texts: taking it costs no copy of the account, and it may be
// written on another thread while the records change.
class AccountFileText final {
public:
    explicit AccountFileText(std::filesystem::path path) : path_(std::move(path)) {}

    void append(std::shared_ptr<const std::string> piece) { pieces_.push_back(std::move(piece)); }
    void append(std::string piece) { append(std::make_shared<const std::string>(std::move(piece))); }

    // Writes the file whole and durably: when it succeeds, the text is on disk.
    std::expected<void, platform::StorageError> write() const;

private:
    std::filesystem::path path_;
    std::vector<std::shared_ptr<const std::string>> pieces_;
};

}  // namespace tidewell::localdeployment
