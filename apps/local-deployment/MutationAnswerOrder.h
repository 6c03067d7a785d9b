#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace tidewell::localdeployment {

// A connection's mutations are answered in the order they were sent, also
// when a later one is ready first (refused at once while an earlier one waits
// for its write): each takes a place when it comes, and an answer waits until
// those of the places before it have gone.
class MutationAnswerOrder final {
public:
    using Send = std::function<void()>;

    std::uint64_t takePlace() { return next_++; }

    // Sends the answer of `place` once the answers before it have been sent.
    void answer(std::uint64_t place, Send send) {
        ready_.emplace(place, std::move(send));
        while (!ready_.empty() && ready_.begin()->first == due_) {
            Send due = std::move(ready_.begin()->second);
            ready_.erase(ready_.begin());
            ++due_;
            due();
        }
    }

private:
    std::uint64_t next_ = 0;
    std::uint64_t due_ = 0;
    std::map<std::uint64_t, Send> ready_;
};

}  // namespace tidewell::localdeployment
