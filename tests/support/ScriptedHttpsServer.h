#pragma once
// The scripted HTTP server over TLS (QSslServer) with a server identity from the test authority. Clients
// reach it directly at https://127.0.0.1:PORT or, under any covered host name, through the CONNECT proxy.

#include "support/ScriptedHttpServer.h"
#include "support/TestCertificateAuthority.h"

namespace tonwick::test {

class ScriptedHttpsServer : public ScriptedHttpServer {
public:
    explicit ScriptedHttpsServer(const TlsIdentity& identity);
};

} // namespace tonwick::test
