#pragma once

#include <exception>
#include <expected>
#include <functional>

namespace tidewell {

// What a live query hands its callback: a value, or why the query failed.
template <class T>
using ObservationResult = std::expected<T, std::exception_ptr>;

template <class T>
using ObservationHandler = std::function<void(ObservationResult<T>)>;

// The handle of a live query; the query ends when it is cancelled or released.
class FocusSessionObservation {
public:
    virtual ~FocusSessionObservation() = default;
    virtual void cancel() = 0;
};

// For a caller that has nothing to observe.
class NoopFocusSessionObservation final : public FocusSessionObservation {
public:
    void cancel() override {}
};

}  // namespace tidewell
