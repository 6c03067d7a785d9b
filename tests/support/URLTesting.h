#pragma once

#include "platform/foundation/URL.h"

#include <string_view>

namespace tidewell::testing {

// A URL the test knows to be well formed.
inline platform::URL url(std::string_view text) {
    return platform::URL::fromString(text).value();
}

}  // namespace tidewell::testing
