#pragma once

#include "platform/reactive/Completion.h"

#include <functional>

namespace tidewell::platform {

// What a publisher calls: each value, then at most one completion. Either may be empty.
template <class T, class Failure = Never>
struct Subscriber {
    std::function<void(const T&)> receiveValue;
    std::function<void(const Completion<Failure>&)> receiveCompletion;
};

}  // namespace tidewell::platform
