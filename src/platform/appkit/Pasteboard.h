#pragma once

#include <optional>
#include <string>

namespace tidewell::platform {

// Where copied text goes, for the user to paste elsewhere.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual void clearContents() = 0;
    virtual void setString(std::string text) = 0;
    // The plain text it holds, if any.
    virtual std::optional<std::string> string() const = 0;
};

}  // namespace tidewell::platform
