#pragma once
// A certificate authority made in this test process (an EC P-256 key and a self-signed certificate, with
// OpenSSL) that issues TLS server identities for reserved ".test" names. Nothing is written to disk.

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <memory>

namespace tonwick::test {

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey privateKey;
};

class TestCertificateAuthority {
public:
    TestCertificateAuthority();
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // The authority's own certificate, which a client adds to the authorities it trusts.
    const QSslCertificate& certificate() const;

    // A server certificate valid for these DNS names (wildcards allowed) and for 127.0.0.1.
    TlsIdentity issueServerIdentity(const QStringList& dnsNames = {"tonwick.test", "*.tonwick.test"}) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
    QSslCertificate certificate_;
};

} // namespace tonwick::test
