/*
 * Runs a small HTTP proxy on the local machine that accepts CONNECT requests for port 443 and
 * leads each tunnel to one fixed local port, whatever host was asked for. Every accepted socket
 * gets a Client, which reads the request head, then either refuses it or opens the upstream
 * connection and copies bytes both ways. The clients record hosts and refused request lines in the
 * shared Private, where a test can read them. Everything runs on Qt signals, so an event loop has
 * to be running.
 */
#include "support/ConnectProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace tonwick::test {

struct ConnectProxy::Private {
    class Client;

    std::unique_ptr<QTcpServer> listener;
    quint16 tunnelPort = 0;
    QStringList tunnelledHosts;
    QList<QByteArray> refusedRequests;
};

// One client connection: its CONNECT request, then the bytes of the tunnel in both directions.
class ConnectProxy::Private::Client : public QObject {
public:
    // The listener is the parent, so clients still open are deleted along with it.
    Client(QTcpSocket* socket, Private& proxy)
        : QObject(proxy.listener.get())
        , client_(socket)
        , proxy_(proxy) {
        client_->setParent(this);
        connect(client_, &QTcpSocket::readyRead, this, [this] { readClient(); });
        connect(client_, &QTcpSocket::disconnected, this, [this] { end(); });
        // Bytes may have arrived before readyRead was connected, and no further signal is certain
        // to announce them.
        readClient();
    }

private:
    void readClient() {
        if (upstream_) {
            // Until the upstream is connected the bytes stay in the client socket's buffer, and
            // the connected handler picks them up.
            if (upstream_->state() == QAbstractSocket::ConnectedState)
                upstream_->write(client_->readAll());
            return;
        }
        head_ += client_->readAll();
        const qsizetype headEnd = head_.indexOf("\r\n\r\n");
        // The head can arrive in pieces, so it is collected until the blank line that ends it.
        if (headEnd < 0)
            return;
        const QByteArray requestLine = head_.left(head_.indexOf("\r\n"));
        const QList<QByteArray> parts = requestLine.split(' ');
        const QByteArray target = parts.size() == 3 ? parts[1] : QByteArray();
        const qsizetype colon = target.lastIndexOf(':');
        // For "host:443" the last colon is at 4 and "443" follows. Searching from the end keeps
        // the colons of an IPv6 address out of the way, and an index of 0 would mean an empty
        // host.
        if (parts.size() != 3 || parts[0] != "CONNECT" || colon <= 0 || target.mid(colon + 1) != "443") {
            proxy_.refusedRequests.append(requestLine);
            client_->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            client_->disconnectFromHost();
            return;
        }
        proxy_.tunnelledHosts.append(QString::fromUtf8(target.left(colon)));
        // Bytes sent right behind the head already belong to the tunnel, so they go upstream
        // first, ahead of what was buffered later.
        const QByteArray early = head_.mid(headEnd + 4);
        upstream_ = new QTcpSocket(this);
        connect(upstream_, &QTcpSocket::connected, this, [this, early] {
            client_->write("HTTP/1.1 200 Connection Established\r\n\r\n");
            upstream_->write(early + client_->readAll());
        });
        connect(upstream_, &QTcpSocket::readyRead, this, [this] { client_->write(upstream_->readAll()); });
        connect(upstream_, &QTcpSocket::disconnected, this, [this] { client_->disconnectFromHost(); });
        // If the upstream cannot be reached, the client is cut off without ever seeing the 200
        // reply.
        connect(upstream_, &QTcpSocket::errorOccurred, this, [this] { client_->disconnectFromHost(); });
        upstream_->connectToHost(QHostAddress::LocalHost, proxy_.tunnelPort);
    }

    void end() {
        if (upstream_)
            upstream_->disconnectFromHost();
        // Deferred, because this runs inside a signal of the socket that this object owns.
        deleteLater();
    }

    QTcpSocket* client_;
    // Null while the request head is still being read; once set, readClient treats the bytes as
    // tunnel data.
    QTcpSocket* upstream_ = nullptr;
    Private& proxy_;
    QByteArray head_;
};

ConnectProxy::ConnectProxy(quint16 tunnelPort)
    : d(std::make_unique<Private>()) {
    d->listener = std::make_unique<QTcpServer>();
    d->tunnelPort = tunnelPort;
    // Port 0 lets the system choose a free port, which proxy() then reads back.
    if (!d->listener->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the test proxy cannot listen: " + d->listener->errorString().toStdString());
    QObject::connect(d->listener.get(), &QTcpServer::pendingConnectionAvailable, d->listener.get(), [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = d->listener->nextPendingConnection())
            new Private::Client(socket, *d);
    });
}

// Defined here because std::unique_ptr needs the complete Private to delete it.
ConnectProxy::~ConnectProxy() = default;

QNetworkProxy ConnectProxy::proxy() const {
    return QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", d->listener->serverPort());
}

const QStringList& ConnectProxy::tunnelledHosts() const {
    return d->tunnelledHosts;
}

const QList<QByteArray>& ConnectProxy::refusedRequests() const {
    return d->refusedRequests;
}

} // namespace tonwick::test
