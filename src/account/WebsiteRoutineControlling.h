/*
 * An asynchronous write interface for routines. Each coroutine takes the token, the target id and
 * the new content, and reports failure by throwing.
 */
#pragma once

#include "account/AuthToken.h"
#include "blocking/routines/MacRoutineDraft.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace tidewell {

// The routine store's writer. Each call throws what fails.
class WebsiteRoutineControlling {
public:
    virtual ~WebsiteRoutineControlling() = default;
    // Every parameter is taken by value, so the coroutine frame owns its own copies. They stay
    // valid across suspensions even after the caller's arguments are gone.
    virtual boost::asio::awaitable<void> updateScheduledSession(AuthToken authToken, std::string routineId,
                                                                MacRoutineDraft draft) const = 0;
    // The site URLs and filter ids are passed as whole lists for the blocklist with that id.
    virtual boost::asio::awaitable<void> updateBlocklist(AuthToken authToken, std::string blocklistId, std::string name,
                                                         std::vector<std::string> siteURLs,
                                                         std::vector<std::string> filterIds) const = 0;
    // Takes the full list of blocklist ids for the session with that id.
    virtual boost::asio::awaitable<void> updateFocusSessionBlocklists(AuthToken authToken, std::string sessionId,
                                                                      std::vector<std::string> blocklistIds) const = 0;
};

}  // namespace tidewell
