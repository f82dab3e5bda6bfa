/*
 * Prepares a TLS listener with the given certificate and key and passes it to the plain HTTP
 * server, whose scripting and recording then work unchanged on decrypted bytes.
 */
#include "support/ScriptedHttpsServer.h"

#include <QSslConfiguration>
#include <QSslServer>

namespace tonwick::test {
namespace {

std::unique_ptr<QTcpServer> makeListener(const TlsIdentity& identity) {
    auto listener = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.privateKey);
    // Clients are not asked for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    listener->setSslConfiguration(configuration);
    return listener;
}

} // namespace

ScriptedHttpsServer::ScriptedHttpsServer(const TlsIdentity& identity)
    : ScriptedHttpServer(makeListener(identity), "https") {}

} // namespace tonwick::test
