/*
 * Lets tests hold skip operations open and choose each one's outcome. Each call of the function
 * from operation() makes a one-shot channel on the main actor, queues its sender and returns a
 * coroutine that awaits the receiver. answer sends to the oldest sender, then runs the actor until
 * idle, so the awaiting code has finished before answer returns.
 */
#pragma once

#include "platform/async/MainActor.h"
#include "platform/async/OneShot.h"

#include <boost/asio/awaitable.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tidewell::testing {

// Skip operations that wait until the test answers them, oldest first.
class PendingSkips final {
public:
    explicit PendingSkips(platform::MainActor& mainActor) : state_(std::make_shared<State>(mainActor)) {}

    std::function<boost::asio::awaitable<bool>()> operation() const {
        // Captures the shared state by value, so the operation keeps working after this
        // PendingSkips is gone.
        return [state = state_] {
            auto [sender, receiver] = platform::makeOneShot<bool>(state->mainActor.context().get_executor());
            state->waiting.push_back(std::move(sender));
            ++state->calls;
            return answerOf(std::move(receiver));
        };
    }

    void answer(bool ended) {
        // Throws when nothing is waiting, so an answer is never silently lost.
        if (state_->waiting.empty()) throw std::logic_error("no skip is waiting");
        (void)std::move(state_->waiting.front()).send(ended);
        state_->waiting.pop_front();
        state_->mainActor.runUntilIdle();
    }

    int calls() const { return state_->calls; }

private:
    struct State {
        explicit State(platform::MainActor& actor) : mainActor(actor) {}
        platform::MainActor& mainActor;
        std::deque<platform::OneShotSender<bool>> waiting;
        int calls = 0;
    };

    static boost::asio::awaitable<bool> answerOf(platform::OneShotReceiver<bool> receiver) {
        const std::optional<bool> answer = co_await receiver.receive();
        // A receive that yields no value reads as false.
        co_return answer.value_or(false);
    }

    std::shared_ptr<State> state_;
};

}  // namespace tidewell::testing
