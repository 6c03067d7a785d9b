/*
 * Receiver of the whole blocked-host list, which FocusBlockingCoordinator calls only when the list
 * changes.
 */
#pragma once

#include <string>
#include <vector>

namespace tidewell {

class WebsiteBlockingControlling {
public:
    virtual ~WebsiteBlockingControlling() = default;
    virtual void apply(const std::vector<std::string>& blockedDomains) = 0;
};

}  // namespace tidewell
