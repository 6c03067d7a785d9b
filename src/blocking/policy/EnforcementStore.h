#pragma once

#include "blocking/policy/AppBlockingEnforcementState.h"
#include "blocking/policy/WebsiteBlockingEnforcementState.h"
#include "platform/reactive/Published.h"

namespace tidewell {

// Publishes what is enforced right now. The menu-bar refresh assigns the state
// every time, so observers hear of each refresh even when nothing changed.
template <class State>
class EnforcementStore final : public platform::ObservableObject {
public:
    const State& state() const { return *state_; }
    void setState(const State& state) { state_ = state; }
    platform::AnyPublisher<State> statePublisher() const { return state_.publisher(); }

private:
    platform::Published<State> state_{*this, State::empty()};
};

using WebsiteBlockingEnforcementStore = EnforcementStore<WebsiteBlockingEnforcementState>;
using AppBlockingEnforcementStore = EnforcementStore<AppBlockingEnforcementState>;

}  // namespace tidewell
