#pragma once
// The HTTPS side of the loopback test servers in one object: a test authority, the scripted HTTPS server
// with an identity for "tonwick.test" and its subdomains, and the CONNECT proxy in front of it. Its
// configuration lets a profile reach the server as https://NAME.tonwick.test/… (production profiles trust
// only the system's authorities and take no proxy).

#include "platform/http/HttpProfile.h"
#include "support/ConnectProxy.h"
#include "support/ScriptedHttpsServer.h"
#include "support/TestCertificateAuthority.h"

namespace tonwick::test {

struct HttpTestConfiguration {
    QSslCertificate authority;
    QNetworkProxy proxy;

    // The profile, trusting the test authority besides the system's and going through the proxy.
    HttpProfile applyTo(HttpProfile profile) const;
};

class HttpsTestRig {
public:
    // The server's identity covers these DNS names.
    explicit HttpsTestRig(const QStringList& dnsNames = {"tonwick.test", "*.tonwick.test"});

    TestCertificateAuthority authority;
    ScriptedHttpsServer server;
    ConnectProxy proxy;

    HttpTestConfiguration configuration() const;
};

} // namespace tonwick::test
