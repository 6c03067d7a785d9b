/*
 * Turns a task's failure into text, and requests a task's abort by flagging it and emitting
 * terminal cancellation on the task's strand.
 */
#include "platform/async/TaskHandle.h"

#include <boost/asio/post.hpp>

namespace tidewell::platform {

std::string TaskError::description() const {
    if (kind == Kind::aborted) return "aborted";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

namespace detail {

void abortTask(const std::shared_ptr<TaskControl>& control) {
    if (control->finished) return;
    // Set before the post, so an exception that the cancellation causes is reported as aborted
    // rather than failed.
    control->abortRequested = true;
    boost::asio::post(control->strand, [control] { control->signal.emit(boost::asio::cancellation_type::terminal); });
}

}  // namespace detail

}  // namespace tidewell::platform
