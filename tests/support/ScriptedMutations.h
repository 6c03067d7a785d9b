/*
 * Tests queue failures per name and may hold answers, while the backend awaits `answer` once per
 * mutation. While held, each answer parks on a timer that never expires, and `release` cancels
 * them all to let those mutations go on. Failures for a name are used first in, first out, and a
 * name with none queued succeeds.
 */
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::testing {

// How an in-memory backend answers its mutations: with a failure scripted
// per name, and, while held, not at all until released.
class ScriptedMutations final {
public:
    explicit ScriptedMutations(boost::asio::io_context& context) : context_(context) {}

    // The next mutation of this name fails with `error`.
    void failNext(const std::string& name, std::exception_ptr error) { failures_[name].push_back(std::move(error)); }

    void hold() { held_ = true; }
    void release() {
        held_ = false;
        for (const auto& gate : gates_) gate->cancel();
        gates_.clear();
    }

    // Held is checked only on entry, so a mutation arriving after `release` is never parked.
    // Failures are looked up after the wait, so one scripted while held still applies.
    boost::asio::awaitable<void> answer(std::string name) {
        if (held_) {
            auto gate =
                std::make_shared<boost::asio::steady_timer>(context_, boost::asio::steady_timer::time_point::max());
            gates_.push_back(gate);
            // Cancellation ends the wait with an error; redirected here, it does not throw, so the
            // mutation goes on to the failure check.
            boost::system::error_code ignored;
            co_await gate->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
        }
        if (auto failures = failures_.find(name); failures != failures_.end() && !failures->second.empty()) {
            std::exception_ptr error = failures->second.front();
            failures->second.pop_front();
            std::rethrow_exception(error);
        }
    }

private:
    boost::asio::io_context& context_;
    std::map<std::string, std::deque<std::exception_ptr>> failures_;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> gates_;
    bool held_ = false;
};

}  // namespace tidewell::testing
