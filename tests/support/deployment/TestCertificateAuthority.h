#pragma once

#include <string>

namespace tidewell::test {

// A certificate authority made fresh for one test run, and a server
// certificate it signed for `server_names` (subject alternative names in
// OpenSSL's notation; none when empty) with `common_name` as its subject's
// common name. Keys live only in memory.
struct TestCertificateAuthority final {
    static constexpr const char* loopback_names = "IP:127.0.0.1,DNS:localhost";
    static TestCertificateAuthority generate(const std::string& server_names = loopback_names,
                                             const std::string& common_name = "127.0.0.1");

    std::string authority_certificate_pem;
    std::string server_certificate_pem;
    std::string server_private_key_pem;
};

}  // namespace tidewell::test
