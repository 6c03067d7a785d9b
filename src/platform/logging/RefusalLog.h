#pragma once

#include "platform/logging/Logger.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tidewell::platform {

// A local listener's refusals, each kind written at most once a second: a
// flood of connections must not become a flood of log lines. Each line counts
// the refusals of its kind since the one before it. Kinds are told apart by
// their text.
class RefusalLog final {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds interval{1};

    explicit RefusalLog(
        Logger logger, Now now = [] { return std::chrono::steady_clock::now(); });

    // `what` was refused; it reads as "Refused <what>".
    void refused(std::string_view what);

private:
    struct Kind {
        std::chrono::steady_clock::time_point lastLine;
        std::size_t unreported = 0;
    };

    Logger logger_;
    Now now_;
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace tidewell::platform
