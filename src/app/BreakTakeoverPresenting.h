#pragma once

#include "blocking/FocusSession.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>

namespace tidewell::app {

// The full-screen break countdown as the refresh drives it.
class BreakTakeoverPresenting {
public:
    // What the takeover's skip button runs; answers whether the break ended.
    using SkipBreak = std::function<boost::asio::awaitable<bool>()>;

    virtual ~BreakTakeoverPresenting() = default;

    // A preview shows whatever the session: the refresh leaves it alone.
    virtual bool isPreviewing() const = 0;
    // Panels already shown stay; only missing ones fade in.
    virtual void present(const FocusSession& session) = 0;
    virtual void dismiss() = 0;
};

}  // namespace tidewell::app
