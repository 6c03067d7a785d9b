/*
 * Generates a throwaway certificate authority at run time, together with a server certificate it
 * signs, and returns all of it as PEM text. The deleters put OpenSSL handles into `unique_ptr`, so
 * the exceptions thrown by `require` still free them. `make_certificate` fills in the serial,
 * validity, public key and subject. `generate` then sets the issuer, adds the extensions and
 * signs, so signing comes after every field it must cover.
 */
#include "support/deployment/TestCertificateAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tidewell::test {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// Turns an OpenSSL failure into an exception that names the step that failed.
void require(bool succeeded, const char* step) {
    if (!succeeded) throw std::runtime_error(std::string("test certificate authority: ") + step + " failed");
}

Key generate_key() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Passing the issuer lets `keyid:always` copy the authority's subject key identifier. That
    // identifier must therefore be added to the authority before the server certificate's
    // authority key identifier is built.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    // `X509_add_ext` stores its own copy of the extension, so the one built here is freed
    // afterwards.
    require(X509_add_ext(certificate, extension, -1) == 1, "adding an extension");
    X509_EXTENSION_free(extension);
}

Certificate make_certificate(const char* common_name, EVP_PKEY* subject_key, long serial) {
    Certificate certificate(X509_new());
    require(certificate != nullptr, "certificate allocation");
    // The value 2 is zero-based and selects X.509 version 3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // The certificate is valid from one hour (3600 s) before now until 86400 s after now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60);
    require(X509_set_pubkey(certificate.get(), subject_key) == 1, "setting the public key");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tidewell tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    return certificate;
}

template <typename Write>
std::string to_pem(Write write) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    // PEM writers return 1 on success; any other value, or a failed allocation, throws.
    require(bio != nullptr && write(bio.get()) == 1, "PEM encoding");
    char* data = nullptr;
    // Memory BIO data is not null-terminated, so the string is built from the returned length.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

TestCertificateAuthority TestCertificateAuthority::generate(const std::string& server_names,
                                                            const std::string& common_name) {
    const Key authority_key = generate_key();
    const Certificate authority = make_certificate("Tidewell test authority", authority_key.get(), 1);
    // The authority is self-issued: its issuer name is its own subject, and it signs itself with
    // its own key.
    require(X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
    add_extension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(authority.get(), authority.get(), NID_subject_key_identifier, "hash");
    require(X509_sign(authority.get(), authority_key.get(), EVP_sha256()) > 0, "signing the authority");

    const Key server_key = generate_key();
    const Certificate server = make_certificate(common_name.c_str(), server_key.get(), 2);
    require(X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
    add_extension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), authority.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    // `server_names` uses OpenSSL's config notation, for example IP:127.0.0.1. When it is empty,
    // no subject alternative name is added and the common name is the only name.
    if (!server_names.empty()) {
        add_extension(server.get(), authority.get(), NID_subject_alt_name, server_names.c_str());
    }
    add_extension(server.get(), authority.get(), NID_authority_key_identifier, "keyid:always");
    require(X509_sign(server.get(), authority_key.get(), EVP_sha256()) > 0, "signing the server certificate");

    return TestCertificateAuthority{
        .authority_certificate_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, authority.get()); }),
        .server_certificate_pem = to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); }),
        .server_private_key_pem = to_pem([&](BIO* bio) {
            // The private key is written without a cipher, so the PEM text is unencrypted and
            // needs no passphrase.
            return PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }),
    };
}

}  // namespace tidewell::test
