#pragma once

#include "app/common/AppStores.h"
#include "platform/appkit/Alert.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::app {

// The user's changes that have not reached the server yet: a routine save or
// a timer action still waiting for its answer, most often for the connection
// to come back. Only the running program holds them, so a quit loses them.
class UnsentChanges final {
public:
    static UnsentChanges of(const AppStores& stores);

    bool empty() const { return names_.empty(); }
    // "your routine change and your timer change"
    std::string names() const;

    // Asks before a quit from the menu or the page: keep running, or quit and lose them.
    platform::Alert quitAlert() const;
    static constexpr std::size_t keepRunningButton = 0;
    static constexpr std::size_t quitAnywayButton = 1;

private:
    std::vector<std::string_view> names_;
};

}  // namespace tidewell::app
