#pragma once

#include <optional>
#include <utility>

namespace tidewell::platform {

// The failure type of a publisher that never fails.
struct Never {
    Never() = delete;
};

// How a publisher ended: finished, or failed with an error.
template <class Failure>
class Completion final {
public:
    static Completion finished() { return Completion{}; }
    static Completion failure(Failure error) {
        Completion completion;
        completion.failure_.emplace(std::move(error));
        return completion;
    }

    bool isFinished() const { return !failure_.has_value(); }
    const Failure& error() const { return *failure_; }

private:
    Completion() = default;

    std::optional<Failure> failure_;
};

}  // namespace tidewell::platform
