#pragma once

#include <expected>
#include <optional>
#include <string>

namespace tidewell::platform {

// The error information a script run reports, as one text.
struct AppleScriptError {
    std::string description;

    bool operator==(const AppleScriptError&) const = default;
};

// One script made from source text; running it sends its Apple Events and
// waits for the answer.
class AppleScript {
public:
    virtual ~AppleScript() = default;

    // The result's text value, which may be absent, or the error information.
    virtual std::expected<std::optional<std::string>, AppleScriptError> execute() = 0;
};

}  // namespace tidewell::platform
