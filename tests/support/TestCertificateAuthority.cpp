/*
 * Builds X.509 certificates with OpenSSL and hands them to Qt as PEM read back from memory. The
 * constructor makes a key and signs a certificate with that same key; issueServerIdentity makes a
 * fresh key for each call and signs its certificate with the authority's key. Both start from
 * makeCertificate, then set the issuer and the extensions, and sign last, because the signature
 * covers everything set before it. A failed step throws through check.
 */
#include "support/TestCertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace tonwick::test {
namespace {

// Turns a C free function into a deleter type without state, so that the smart pointers below call
// the matching OpenSSL function themselves, also when check throws halfway.
template <auto Free> struct Freeing {
    template <typename T> void operator()(T* pointer) const { Free(pointer); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, Freeing<EVP_PKEY_free>>;
using CertificatePointer = std::unique_ptr<X509, Freeing<X509_free>>;
using BioPointer = std::unique_ptr<BIO, Freeing<BIO_free>>;

// OpenSSL reports failure through return values whose success test differs by function, so callers
// pass the finished comparison and the step's name for the message.
void check(bool ok, const char* step) {
    if (!ok)
        throw std::runtime_error(std::string("making a test certificate failed at ") + step);
}

KeyPointer makeKey() {
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context gives OpenSSL both certificates because some values are computed: "hash" reads the
// subject's public key, and "keyid:always" reads the issuer's subject key identifier. Those parts
// must be set before this call.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "an extension");
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not adding worked, and before
    // check can throw.
    X509_EXTENSION_free(extension);
    check(added, "adding an extension");
}

// A version 3 certificate for key with a random serial, valid from an hour ago for a day.
CertificatePointer makeCertificate(EVP_PKEY* key, const char* commonName) {
    CertificatePointer certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    // The encoded version counts from zero, so 2 means version 3, which extensions need.
    check(X509_set_version(certificate.get(), 2) == 1, "the version");
    unsigned char serial[8];
    check(RAND_bytes(serial, sizeof serial) == 1, "the serial");
    // Clearing the top bit keeps the number within eight bytes when encoded as a signed integer: a
    // first byte of 0x9A becomes 0x1A, and no leading zero byte has to be added.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    // Writes into the certificate's own serial field, which X509_get_serialNumber lends out.
    check(number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get())), "the serial");
    BN_free(number);
    // Both offsets are seconds from now: 3600 back and 86400 ahead, 25 hours in all.
    check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr, "the start date");
    check(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400) != nullptr, "the end date");
    check(X509_set_pubkey(certificate.get(), key) == 1, "the public key");
    // The name still belongs to the certificate, so the entry added below changes it in place and
    // nothing is freed here.
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1,
          "the subject");
    // Still without issuer, extensions and signature, which the caller adds.
    return certificate;
}

// Runs a PEM writer that returns 1 on success against a memory buffer. The buffer belongs to the
// BIO, so the bytes are copied into the result before the BIO is freed.
QByteArray pem(const auto& write) {
    BioPointer bio(BIO_new(BIO_s_mem()));
    check(bio && write(bio.get()) == 1, "PEM output");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QSslCertificate toQt(X509* certificate) {
    return QSslCertificate(pem([certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); }));
}

} // namespace

// Defined here so that the header needs no OpenSSL types. The destructor is defaulted below this
// definition because deleting a Key needs the complete type.
struct TestCertificateAuthority::Key {
    KeyPointer key;
    CertificatePointer certificate;
};

TestCertificateAuthority::TestCertificateAuthority()
    : key_(std::make_unique<Key>()) {
    key_->key = makeKey();
    key_->certificate = makeCertificate(key_->key.get(), "Tonwick Test Authority");
    X509* certificate = key_->certificate.get();
    // Issuer and subject are the same name, as a self-signed certificate requires.
    check(X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) == 1, "the issuer");
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Issued certificates refer to this identifier in their authority key identifier, so it has to
    // exist before the first one is issued.
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, or 0 on failure, hence the comparison with zero
    // rather than one.
    check(X509_sign(certificate, key_->key.get(), EVP_sha256()) > 0, "signing the authority");
    certificate_ = toQt(certificate);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const QSslCertificate& TestCertificateAuthority::certificate() const {
    return certificate_;
}

TlsIdentity TestCertificateAuthority::issueServerIdentity(const QStringList& dnsNames) const {
    const KeyPointer key = makeKey();
    const CertificatePointer certificate = makeCertificate(key.get(), "Tonwick Test Server");
    X509* issuer = key_->certificate.get();
    check(X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer)) == 1, "the issuer");
    std::string names;
    for (const QString& name : dnsNames)
        names += "DNS:" + name.toStdString() + ",";
    names += "IP:127.0.0.1";
    addExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), issuer, NID_subject_alt_name, names);
    addExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid:always");
    // Signed with the authority's key, not the server's own; the server's key appears in the
    // certificate only as its public half.
    check(X509_sign(certificate.get(), key_->key.get(), EVP_sha256()) > 0, "signing the server certificate");

    // The null cipher leaves the PEM unencrypted, so QSslKey can read it without a passphrase.
    const QByteArray keyPem = pem([&key](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    TlsIdentity identity{toQt(certificate.get()), QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey)};
    // Qt's constructors give null objects for input they cannot parse instead of throwing, so a
    // failure would otherwise surface only later, in a TLS handshake.
    check(!identity.certificate.isNull() && !identity.privateKey.isNull(), "reading it into Qt");
    return identity;
}

} // namespace tonwick::test
