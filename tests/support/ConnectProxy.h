#pragma once
// A loopback HTTP proxy for tests that accepts only "CONNECT host:443" and joins each such tunnel to one
// loopback port (the HTTPS test server), whatever the host, so that clients can use real-looking host
// names without the internet. Every other request is refused with 403. It records what it was asked.

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QStringList>

#include <memory>

class QTcpServer;

namespace tonwick::test {

class ConnectProxy {
public:
    // Listens on 127.0.0.1 with a port of the system's choice.
    explicit ConnectProxy(quint16 tunnelPort);
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    // The HTTP proxy setting that sends a client here.
    QNetworkProxy proxy() const;

    // The hosts of the tunnels opened, in order.
    const QStringList& tunnelledHosts() const;
    // The request lines refused.
    const QList<QByteArray>& refusedRequests() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tonwick::test
