#pragma once

#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <cstdint>
#include <set>

namespace tidewell {

// Whether Tidewell waits for its connection to the deployment: true while any
// live query's connection is being made or made again. A query's mutations
// and its later results wait with it. Confined to the main actor.
class DeploymentConnection final : public platform::ObservableObject {
public:
    platform::Published<bool> isWaitingForConnection{*this, false};

    // Names a connection for the reports below.
    std::uint64_t newConnection() { return ++lastConnection_; }
    void report(std::uint64_t connection, bool connected);
    // The connection is closed for good.
    void forget(std::uint64_t connection);

private:
    void publish();

    std::uint64_t lastConnection_ = 0;
    std::set<std::uint64_t> connecting_;
};

}  // namespace tidewell
