#pragma once

#include <functional>
#include <utility>

namespace tidewell::platform {

// A subscription token: ends its subscription when cancelled or destroyed.
// Cancelling twice, or cancelling an empty token, does nothing.
class [[nodiscard]] Cancellable final {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}

    Cancellable(Cancellable&& other) noexcept : onCancel_(std::exchange(other.onCancel_, nullptr)) {}
    Cancellable& operator=(Cancellable&& other) noexcept {
        if (this != &other) {
            cancel();
            onCancel_ = std::exchange(other.onCancel_, nullptr);
        }
        return *this;
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;

    ~Cancellable() { cancel(); }

    void cancel() {
        // Taken out first so a cancel that re-enters through the callback finds nothing left to do.
        if (auto onCancel = std::exchange(onCancel_, nullptr)) onCancel();
    }

private:
    std::function<void()> onCancel_;
};

}  // namespace tidewell::platform
