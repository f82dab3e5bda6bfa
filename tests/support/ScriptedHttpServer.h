#pragma once
// A loopback HTTP/1.1 server for tests: it answers each request, in arrival order, with the next scripted
// answer (sent as raw bytes, all at once or dripped, then keeping the connection or closing it; or no answer
// at all) and records every request it reads. A request without a scripted answer fails the test, except a
// repeat of the last request whose whole answer ended with its connection: Qt's client sometimes sends such
// a request again, and the repeat gets the same answer without being recorded.

#include "platform/http/HttpRequest.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <memory>

class QTcpServer;

namespace tonwick::test {

struct RecordedRequest {
    QByteArray method;
    // The request target as sent: the path with its query.
    QByteArray target;
    HttpHeaders headers;
    QByteArray body;

    // Every value of the header with that name, matched case-insensitively, in order.
    QList<QByteArray> headerValues(QByteArrayView name) const;
};

struct ScriptedAnswer {
    QByteArray bytes;
    bool closeAfterwards = false;
    bool silent = false;
    // When set, bytes go out this many at a time, one portion per interval.
    qsizetype dripBytes = 0;
    std::chrono::milliseconds dripInterval{0};

    // A complete answer; "Content-Length" is added unless the headers carry a length or an encoding.
    static ScriptedAnswer respond(int status, HttpHeaders headers = {}, QByteArray body = {});
    // Exactly these bytes, then the connection stays open.
    static ScriptedAnswer raw(QByteArray bytes);
    // These bytes (perhaps none, perhaps part of an answer), then the connection is closed.
    static ScriptedAnswer closeEarly(QByteArray bytes = {});
    // Reads the request and never answers on that connection.
    static ScriptedAnswer silence();

    ScriptedAnswer dripping(qsizetype bytesPerInterval, std::chrono::milliseconds interval) &&;
};

class ScriptedHttpServer {
public:
    // Listens on 127.0.0.1 with a port of the system's choice.
    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:PORT" followed by pathAndQuery.
    QUrl url(const QString& pathAndQuery = "/") const;

    void enqueue(ScriptedAnswer answer);
    const QList<RecordedRequest>& requests() const;
    // Connections not yet closed by either side.
    int openConnections() const;

protected:
    struct Private;
    explicit ScriptedHttpServer(std::unique_ptr<QTcpServer> listener, QString scheme);

private:
    std::unique_ptr<Private> d;
};

} // namespace tonwick::test
