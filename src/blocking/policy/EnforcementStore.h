#pragma once

#include "blocking/policy/AppBlockingEnforcementState.h"
#include "blocking/policy/WebsiteBlockingEnforcementState.h"
#include "platform/reactive/AssignIfChanged.h"
#include "platform/reactive/Published.h"

namespace tidewell {

// Publishes what is enforced right now, only when it changes: an open page
// re-renders on each notice.
template <class State>
class EnforcementStore final : public platform::ObservableObject {
public:
    const State& state() const { return *state_; }
    void setState(const State& state) { platform::assignIfChanged(state_, state); }
    platform::AnyPublisher<State> statePublisher() const { return state_.publisher(); }

private:
    platform::Published<State> state_{*this, State::empty()};
};

using WebsiteBlockingEnforcementStore = EnforcementStore<WebsiteBlockingEnforcementState>;
using AppBlockingEnforcementStore = EnforcementStore<AppBlockingEnforcementState>;

}  // namespace tidewell
