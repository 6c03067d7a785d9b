#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tidewell::sync {

// A failure inside the sync core: what went wrong, over the causes beneath
// it. Where an error becomes a reason sent to the server or a text shown to a
// caller, only `message()` is used; logs show `full_description()`.
class SyncError final {
public:
    explicit SyncError(std::string message) : message_(std::move(message)) {}
    SyncError(std::string message, std::string cause) : message_(std::move(message)), causes_{std::move(cause)} {}

    const std::string& message() const { return message_; }
    const std::vector<std::string>& causes() const { return causes_; }

    // "message: cause: deeper cause".
    std::string full_description() const {
        std::string description = message_;
        for (const auto& cause : causes_) description += ": " + cause;
        return description;
    }

    friend bool operator==(const SyncError&, const SyncError&) = default;

private:
    std::string message_;
    std::vector<std::string> causes_;
};

}  // namespace tidewell::sync
