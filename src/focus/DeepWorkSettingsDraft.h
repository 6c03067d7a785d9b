#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewell {

// The Deep Work targets as the settings screen edits them: a daily range of
// hours and a number of days a week. It lives in memory only; the account's
// targets are edited on the website.
struct DeepWorkSettingsDraft {
    double minimumHours = 0;
    double maximumHours = 0;
    std::int64_t daysPerWeek = 0;

    // What is wrong with the values, in a fixed order; empty when they are valid.
    // Each range check passes only inside its closed range, so NaN fails it,
    // while the ordering check is a plain greater-than that NaN never meets.
    std::vector<std::string> validationMessages() const;

    bool operator==(const DeepWorkSettingsDraft&) const = default;
};

}  // namespace tidewell
