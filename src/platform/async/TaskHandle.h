#pragma once

#include "platform/async/OneShot.h"
#include "platform/async/Runtime.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>

#include <atomic>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tidewell::platform {

struct TaskError {
    enum class Kind { failed, aborted };
    Kind kind = Kind::aborted;
    std::exception_ptr exception;  // what the task threw, when it failed

    // "aborted", or the text of what the task threw.
    std::string description() const;
};

namespace detail {

struct TaskControl {
    explicit TaskControl(const boost::asio::any_io_executor& executor) : strand(makeStrand(executor)) {}

    boost::asio::any_io_executor strand;
    boost::asio::cancellation_signal signal;  // emitted only on the strand
    std::atomic<bool> abortRequested{false};
    std::atomic<bool> finished{false};
};

void abortTask(const std::shared_ptr<TaskControl>& control);

template <typename T>
boost::asio::awaitable<std::expected<T, TaskError>> captureOutcome(boost::asio::awaitable<T> task,
                                                                   const TaskControl& control) {
    std::exception_ptr thrown;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return std::expected<void, TaskError>();
        } else {
            co_return co_await std::move(task);
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    if (control.abortRequested) co_return std::unexpected(TaskError{TaskError::Kind::aborted, nullptr});
    co_return std::unexpected(TaskError{TaskError::Kind::failed, thrown});
}

template <typename T>
boost::asio::awaitable<void> runTask(boost::asio::awaitable<T> task, OneShotSender<std::expected<T, TaskError>> outcome,
                                     std::shared_ptr<TaskControl> control) {
    // Also set when the runtime goes away with the task suspended, so that
    // nobody posts an abort to a dead executor.
    struct MarkFinished {
        TaskControl& control;
        ~MarkFinished() { control.finished = true; }
    } const markFinished{*control};
    (void)std::move(outcome).send(co_await captureOutcome(std::move(task), *control));
}

}  // namespace detail

// A task on its own strand. Releasing the handle aborts the task.
template <typename T>
class TaskHandle final {
public:
    TaskHandle(TaskHandle&&) noexcept = default;
    TaskHandle& operator=(TaskHandle&& other) noexcept {
        if (this != &other) {
            abort();
            control_ = std::move(other.control_);
            outcome_.emplace(std::move(*other.outcome_));
        }
        return *this;
    }
    ~TaskHandle() { abort(); }

    // Cancels the task at its current or next suspension point. Safe from any
    // thread; the cancellation is emitted on the task's strand.
    void abort() {
        if (control_) detail::abortTask(control_);
    }

    // The task's result, or how it ended without one. Once per task.
    boost::asio::awaitable<std::expected<T, TaskError>> join() {
        auto outcome = co_await outcome_->receive();
        if (!outcome) co_return std::unexpected(TaskError{TaskError::Kind::aborted, nullptr});
        co_return std::move(*outcome);
    }

private:
    template <typename U>
    friend TaskHandle<U> spawnTask(const boost::asio::any_io_executor&, boost::asio::awaitable<U>);

    TaskHandle(std::shared_ptr<detail::TaskControl> control, OneShotReceiver<std::expected<T, TaskError>> outcome)
        : control_(std::move(control)),
          outcome_(std::move(outcome)) {}

    std::shared_ptr<detail::TaskControl> control_;
    std::optional<OneShotReceiver<std::expected<T, TaskError>>> outcome_;
};

template <typename T>
TaskHandle<T> spawnTask(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> task) {
    auto control = std::make_shared<detail::TaskControl>(executor);
    auto [sender, receiver] = makeOneShot<std::expected<T, TaskError>>(control->strand);
    boost::asio::co_spawn(
        control->strand, detail::runTask(std::move(task), std::move(sender), control),
        boost::asio::bind_cancellation_slot(control->signal.slot(), [keepAlive = control](std::exception_ptr) {}));
    return TaskHandle<T>(std::move(control), std::move(receiver));
}

}  // namespace tidewell::platform
