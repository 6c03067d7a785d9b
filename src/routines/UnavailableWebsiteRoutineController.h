#pragma once

#include "account/WebsiteRoutineControlling.h"

namespace tidewell {

// The writer when no backend can take routine changes: every call fails as a
// cancelled task does.
class UnavailableWebsiteRoutineController final : public WebsiteRoutineControlling {
public:
    boost::asio::awaitable<void> updateScheduledSession(AuthToken authToken, std::string routineId,
                                                        MacRoutineDraft draft) const override;
    boost::asio::awaitable<void> updateBlocklist(AuthToken authToken, std::string blocklistId, std::string name,
                                                 std::vector<std::string> siteURLs,
                                                 std::vector<std::string> filterIds) const override;
    boost::asio::awaitable<void> updateFocusSessionBlocklists(AuthToken authToken, std::string sessionId,
                                                              std::vector<std::string> blocklistIds) const override;
};

}  // namespace tidewell
