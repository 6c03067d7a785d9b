#pragma once

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace tidewell::sync {

// A TLS client context that verifies every server's chain against the
// compiled-in root certificates. `extra_root_certificates_pem` adds
// authorities to trust besides them; only tests use it. Contexts without
// extras are one shared instance.
std::shared_ptr<boost::asio::ssl::context> tls_client_context(const std::string& extra_root_certificates_pem = {});

}  // namespace tidewell::sync
