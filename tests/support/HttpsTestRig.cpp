/*
 * Connects the rig's parts and hands a client profile what it needs to reach the server.
 */
#include "support/HttpsTestRig.h"

namespace tonwick::test {

HttpProfile HttpTestConfiguration::applyTo(HttpProfile profile) const {
    profile.additionalCertificateAuthorities.append(authority);
    profile.proxy = proxy;
    return profile;
}

// Relies on the members' declaration order: the authority issues the server's identity, and the
// proxy needs the server's port.
HttpsTestRig::HttpsTestRig(const QStringList& dnsNames)
    : server(authority.issueServerIdentity(dnsNames))
    , proxy(server.port()) {}

HttpTestConfiguration HttpsTestRig::configuration() const {
    return {authority.certificate(), proxy.proxy()};
}

} // namespace tonwick::test
