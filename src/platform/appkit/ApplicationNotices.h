#pragma once

#include "platform/reactive/AnyPublisher.h"
#include "platform/reactive/PassthroughSubject.h"

#include <variant>

namespace tidewell::platform {

// The application's own notices, which views subscribe to. Used on the main
// actor only; a notice reaches the subscribers present when it is posted.
class ApplicationNotices final {
public:
    static ApplicationNotices& shared();

    // The application stopped being the active one: the user went to another
    // application or window.
    AnyPublisher<std::monostate> didResignActive() const { return didResignActive_.eraseToAnyPublisher(); }
    void postDidResignActive() const { didResignActive_.send(std::monostate{}); }

private:
    PassthroughSubject<std::monostate> didResignActive_;
};

}  // namespace tidewell::platform
