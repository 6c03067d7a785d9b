#pragma once

#include "platform/foundation/GLibHandles.h"

#include <gio/gio.h>

#include <string>

namespace tidewell::testing {

// A message bus daemon of the test's own, which the test can stop to see
// what its clients do when the bus goes away.
class PrivateBus final {
public:
    PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus();

    const std::string& address() const { return address_; }
    void stop();

private:
    platform::GObjectPointer<GSubprocess> daemon_;
    std::string address_;
    bool running_ = true;
};

}  // namespace tidewell::testing
