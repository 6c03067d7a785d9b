/*
 * Declares the write side of the focus-session backend: creating a session, switching its timer
 * mode, starting work or break periods and changing a session's state. ConvexFocusSessionClient
 * implements it, joined with the observing interfaces through FocusSessionClient. Each call is a
 * boost::asio coroutine, which does nothing until it is awaited.
 */
#pragma once

#include "account/AuthToken.h"
#include "blocking/records/FocusSession.h"
#include "platform/foundation/Instant.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace tidewell {

// The focus-session store's writer. Each call throws what fails; minutes are
// whole numbers.
class FocusSessionControlling {
public:
    virtual ~FocusSessionControlling() = default;
    // Arguments are taken by value so that they live in the coroutine frame across suspensions; a
    // reference could dangle once the caller's value is gone.
    virtual boost::asio::awaitable<void> createFocusSession(AuthToken authToken) const = 0;
    virtual boost::asio::awaitable<void> updateFocusSessionTimerMode(AuthToken authToken, std::string sessionId,
                                                                     TimerMode timerMode) const = 0;
    virtual boost::asio::awaitable<void> startWorkSession(AuthToken authToken, std::string sessionId,
                                                          std::optional<int> countUpLimitMinutes,
                                                          std::optional<int> countDownDurationMinutes) const = 0;
    virtual boost::asio::awaitable<void> startBreakSession(AuthToken authToken, std::string sessionId,
                                                           int durationMinutes) const = 0;
    virtual boost::asio::awaitable<void> updateFocusSession(AuthToken authToken, std::string sessionId,
                                                            FocusSessionState sessionState, bool recordFocusEvent,
                                                            std::optional<platform::Instant> periodEndTime) const = 0;
};

}  // namespace tidewell
