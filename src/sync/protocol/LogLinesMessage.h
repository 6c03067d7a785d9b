#pragma once

#include <string>
#include <vector>

namespace tidewell::sync {

// The log lines that come with a response or a query result.
struct LogLinesMessage {
    std::vector<std::string> lines;

    friend bool operator==(const LogLinesMessage&, const LogLinesMessage&) = default;
};

}  // namespace tidewell::sync
