#pragma once

#include <string_view>

namespace tidewell::sync {

// The public root certificates compiled into the program at build time, as
// concatenated PEM text. The connection trusts these and never the machine's
// own store.
std::string_view root_certificates_pem();

}  // namespace tidewell::sync
