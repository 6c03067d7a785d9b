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
// their text, which therefore holds no variable part (a length, a name the
// peer chose): such parts go in the detail, which the line shows as the
// latest one. The kinds remembered are bounded too: beyond the bound, kinds
// whose second has passed write their count and are forgotten, and while all
// are within theirs a new kind counts among "other refusals".
class RefusalLog final {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds interval{1};
    static constexpr std::size_t maximumKinds = 64;

    explicit RefusalLog(
        Logger logger, Now now = [] { return std::chrono::steady_clock::now(); });

    // A refusal of `kind`; it reads as "Refused <kind>", or "Refused <kind> <detail>".
    void refused(std::string_view kind, std::string_view detail = {});

private:
    void write(std::string_view kind, std::string_view detail, std::size_t count) const;

    struct Kind {
        std::chrono::steady_clock::time_point lastLine;
        std::size_t unreported = 0;
    };

    Logger logger_;
    Now now_;
    std::map<std::string, Kind, std::less<>> kinds_;
};

}  // namespace tidewell::platform
