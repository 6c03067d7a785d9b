#pragma once

#include <optional>
#include <string>

namespace tidewell::platform {

// Another application running in this session, as the workspace reports it.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;

    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual bool isTerminated() const = 0;
    // Whether the desktop lets another program hide it at all; where it does
    // not, `hide` is never asked.
    virtual bool offersHiding() const = 0;
    // Each answers whether the request succeeded.
    virtual bool hide() = 0;
    virtual bool terminate() = 0;
};

}  // namespace tidewell::platform
