#include "sync/client/sync/tls_client_context.h"

#include "sync/client/sync/root_certificates.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <boost/asio/ssl/context.hpp>

#include <stdexcept>
#include <string_view>

namespace tidewell::sync {
namespace {

// OpenSSL's exit handler frees the per-thread state of the calling thread
// only. Initialising it before main registers that handler before the shared
// thread pool's, so it runs after it: the pool's threads have been joined,
// and their state released, by the time OpenSSL cleans up.
[[maybe_unused]] const bool openssl_initialised_before_main = OPENSSL_init_ssl(0, nullptr) == 1;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Adds every certificate of `pem` to the context's store; returns how many.
int trust_certificates(boost::asio::ssl::context& context, std::string_view pem) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    X509_STORE* store = SSL_CTX_get_cert_store(context.native_handle());
    int count = 0;
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
        ++count;
    }
    ERR_clear_error();  // the end of the text reads as a "no start line" error
    return count;
}

std::shared_ptr<boost::asio::ssl::context> make_context(std::string_view extra_pem) {
    auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
    context->set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                         boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                         boost::asio::ssl::context::no_tlsv1_1);
    context->set_verify_mode(boost::asio::ssl::verify_peer);
    if (trust_certificates(*context, root_certificates_pem()) == 0) {
        throw std::runtime_error("no root certificates were compiled in");
    }
    if (!extra_pem.empty() && trust_certificates(*context, extra_pem) == 0) {
        throw std::invalid_argument("the extra root certificates hold no PEM certificate");
    }
    return context;
}

}  // namespace

std::shared_ptr<boost::asio::ssl::context> tls_client_context(const std::string& extra_root_certificates_pem) {
    if (!extra_root_certificates_pem.empty()) return make_context(extra_root_certificates_pem);
    static const std::shared_ptr<boost::asio::ssl::context> shared = make_context({});
    return shared;
}

}  // namespace tidewell::sync
