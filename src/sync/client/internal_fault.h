#pragma once

#include <stdexcept>
#include <string>

namespace tidewell::sync {

// A broken invariant of the sync core. It is thrown, not returned: it stops
// the task it happens in, whose outcome then carries the text.
class InternalFault final : public std::logic_error {
public:
    explicit InternalFault(const std::string& text) : std::logic_error(text) {}
};

}  // namespace tidewell::sync
