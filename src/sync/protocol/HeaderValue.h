#pragma once

#include <string>

namespace tidewell::sync {

// One HTTP header value. A sensitive one carries a credential: it is never
// logged, shown or kept in a header compression table.
struct HeaderValue {
    std::string bytes;
    bool sensitive = false;

    friend bool operator==(const HeaderValue&, const HeaderValue&) = default;
};

}  // namespace tidewell::sync
