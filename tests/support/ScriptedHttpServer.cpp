/*
 * Plays a queue of prepared answers to the requests that arrive on a loopback listener. The
 * listener hands each accepted socket to a Connection, which buffers the incoming bytes, cuts
 * complete requests out of them, records each and takes the next answer from the queue that all
 * connections share. Everything runs on signals and timers, so the event loop must run for the
 * server to make progress. Answers have to be enqueued before their requests are read, because a
 * request that finds the queue empty fails the test and closes its connection.
 */
#include "support/ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>

namespace tonwick::test {

QList<QByteArray> RecordedRequest::headerValues(QByteArrayView name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

ScriptedAnswer ScriptedAnswer::respond(int status, HttpHeaders headers, QByteArray body) {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    bool framed = false;
    for (const auto& [name, value] : headers) {
        // A caller that sets either header decides the framing itself, even with a length that
        // does not match the body.
        framed = framed || name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
                 name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
        bytes += name + ": " + value + "\r\n";
    }
    if (!framed)
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "\r\n" + body;
    return raw(std::move(bytes));
}

ScriptedAnswer ScriptedAnswer::raw(QByteArray bytes) {
    ScriptedAnswer answer;
    answer.bytes = std::move(bytes);
    return answer;
}

ScriptedAnswer ScriptedAnswer::closeEarly(QByteArray bytes) {
    ScriptedAnswer answer = raw(std::move(bytes));
    answer.closeAfterwards = true;
    return answer;
}

ScriptedAnswer ScriptedAnswer::silence() {
    ScriptedAnswer answer;
    answer.silent = true;
    return answer;
}

// Callable only on a temporary, as in respond(200).dripping(1, interval), and it moves that answer
// out rather than copying its bytes.
ScriptedAnswer ScriptedAnswer::dripping(qsizetype bytesPerInterval, std::chrono::milliseconds interval) && {
    dripBytes = bytesPerInterval;
    dripInterval = interval;
    return std::move(*this);
}

namespace {

// A whole answer whose end is the end of its connection: a head, and neither a length nor an encoding.
bool endsWithItsConnection(const ScriptedAnswer& answer) {
    const qsizetype headEnd = answer.bytes.indexOf("\r\n\r\n");
    if (!answer.closeAfterwards || headEnd < 0)
        return false;
    // The line feed before each name makes it match only at the start of a header line, and
    // lower-casing makes the match ignore case.
    const QByteArray head = answer.bytes.left(headEnd).toLower();
    return !head.contains("\ncontent-length:") && !head.contains("\ntransfer-encoding:");
}

// Headers are left out of the comparison, so a repeat counts as the same request even if they
// differ.
bool sameRequest(const RecordedRequest& a, const RecordedRequest& b) {
    return a.method == b.method && a.target == b.target && a.body == b.body;
}

} // namespace

struct ScriptedHttpServer::Private {
    class Connection;

    // Qt's HTTP client sometimes sends a request once more on a fresh connection after it has read an
    // answer that ended with its connection. Such a repeat gets the same answer and is not recorded, so
    // that what a test sees does not depend on whether the client repeated itself.
    struct Repeatable {
        RecordedRequest request;
        ScriptedAnswer answer;
    };

    // Parent of every Connection, so destroying the listener also destroys the connections and
    // their sockets.
    std::unique_ptr<QTcpServer> listener;
    QString scheme;
    std::deque<ScriptedAnswer> answers;
    QList<RecordedRequest> requests;
    std::optional<Repeatable> repeatable;
    int openConnections = 0;
};

// One accepted connection: reads requests one after another and plays the answer to each.
class ScriptedHttpServer::Private::Connection : public QObject {
public:
    // Takes over the socket and serves at once, because bytes that arrived before readyRead was
    // connected would not be signalled again.
    Connection(QTcpSocket* socket, Private& server)
        : QObject(server.listener.get())
        , socket_(socket)
        , server_(server) {
        socket_->setParent(this);
        ++server_.openConnections;
        connect(socket_, &QTcpSocket::readyRead, this, [this] { serve(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { ended(); });
        serve();
    }

private:
    // Handles as many complete requests as the buffer holds and leaves an incomplete one there for
    // the next readyRead. While an answer is dripping or silent, new bytes are only collected.
    void serve() {
        buffer_ += socket_->readAll();
        while (!busy_ && !closing_) {
            const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            RecordedRequest request;
            if (!parseHead(buffer_.left(headEnd), request)) {
                ADD_FAILURE() << "malformed request head: " << buffer_.left(headEnd).toStdString();
                close();
                return;
            }
            if (!request.headerValues("Transfer-Encoding").isEmpty()) {
                ADD_FAILURE() << "chunked request bodies are not supported";
                close();
                return;
            }
            const QList<QByteArray> lengths = request.headerValues("Content-Length");
            const qsizetype length = lengths.isEmpty() ? 0 : lengths.first().toLongLong();
            // The 4 is the blank line's "\r\n\r\n": a head of 60 bytes with a Content-Length of 5
            // needs 69 bytes in the buffer.
            const qsizetype end = headEnd + 4 + length;
            if (buffer_.size() < end)
                return;
            request.body = buffer_.mid(headEnd + 4, length);
            buffer_.remove(0, end);
            // This comes before recording and before the queue is touched, so a repeat uses up no
            // scripted answer.
            if (server_.repeatable && sameRequest(request, server_.repeatable->request)) {
                play(server_.repeatable->answer);
                continue;
            }
            server_.requests.append(request);
            if (server_.answers.empty()) {
                ADD_FAILURE() << "no scripted answer for " << request.method.toStdString() << " "
                              << request.target.toStdString();
                close();
                return;
            }
            ScriptedAnswer answer = std::move(server_.answers.front());
            server_.answers.pop_front();
            // Only the latest recorded request can be repeated; an answer that is framed or keeps
            // the connection open clears the memory.
            if (endsWithItsConnection(answer))
                server_.repeatable = Private::Repeatable{request, answer};
            else
                server_.repeatable.reset();
            play(std::move(answer));
        }
    }

    // Splits at line feeds and trims the carriage returns. A header is cut at its first colon, so
    // "Host: a:80" gives "Host" and "a:80", and a line without a name before the colon is
    // rejected.
    static bool parseHead(const QByteArray& head, RecordedRequest& request) {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/"))
            return false;
        request.method = requestLine[0];
        request.target = requestLine[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return false;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        return true;
    }

    // A silent answer leaves the connection busy for good: it stays open, and later requests on it
    // are neither answered nor recorded.
    void play(ScriptedAnswer answer) {
        if (answer.silent) {
            busy_ = true;
        } else if (answer.dripBytes > 0) {
            busy_ = true;
            drip(std::move(answer));
        } else {
            socket_->write(answer.bytes);
            if (answer.closeAfterwards)
                close();
        }
    }

    // The first portion goes out after one interval, not at once. Ten bytes at 4 per interval
    // leave as 4, 4 and 2, as mid() stops at the end of the bytes.
    void drip(ScriptedAnswer answer) {
        auto* timer = new QTimer(this);
        const auto writeNext = [this, timer, answer = std::move(answer), sent = qsizetype(0)]() mutable {
            socket_->write(answer.bytes.mid(sent, answer.dripBytes));
            sent += answer.dripBytes;
            if (sent < answer.bytes.size())
                return;
            timer->stop();
            timer->deleteLater();
            // Requests that arrived during the drip are still in the buffer and may bring no
            // further readyRead, so serving has to be resumed from here unless the connection
            // closes.
            busy_ = false;
            if (answer.closeAfterwards)
                close();
            else
                QTimer::singleShot(0, this, [this] { serve(); });
        };
        timer->setInterval(answer.dripInterval);
        connect(timer, &QTimer::timeout, this, writeNext);
        timer->start();
    }

    void close() {
        // Set first so that serve() takes no further request, while disconnectFromHost() still
        // sends the bytes already written before it closes.
        closing_ = true;
        socket_->disconnectFromHost();
    }

    void ended() {
        // The guard lets a connection be counted down once. Deletion is deferred because this runs
        // inside a signal of the socket, which is a child of this object.
        if (ended_)
            return;
        ended_ = true;
        --server_.openConnections;
        deleteLater();
    }

    QTcpSocket* socket_;
    Private& server_;
    QByteArray buffer_;
    bool busy_ = false;
    bool closing_ = false;
    bool ended_ = false;
};

ScriptedHttpServer::ScriptedHttpServer()
    : ScriptedHttpServer(std::make_unique<QTcpServer>(), "http") {}

ScriptedHttpServer::ScriptedHttpServer(std::unique_ptr<QTcpServer> listener, QString scheme)
    : d(std::make_unique<Private>()) {
    d->listener = std::move(listener);
    d->scheme = std::move(scheme);
    // Port 0 lets the system pick a free port, which port() and url() report afterwards.
    if (!d->listener->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the test server cannot listen: " +
                                 d->listener->errorString().toStdString());
    // Unlike newConnection, this signal comes once a socket is in the pending queue, which for a
    // TLS listener is after the handshake. The loop empties the queue, as several may be waiting.
    QObject::connect(d->listener.get(), &QTcpServer::pendingConnectionAvailable, d->listener.get(), [this] {
        while (QTcpSocket* socket = d->listener->nextPendingConnection())
            new Private::Connection(socket, *d);
    });
}

// Defined here because destroying the unique_ptr needs the complete Private type.
ScriptedHttpServer::~ScriptedHttpServer() = default;

quint16 ScriptedHttpServer::port() const {
    return d->listener->serverPort();
}

QUrl ScriptedHttpServer::url(const QString& pathAndQuery) const {
    // The path is inserted last, so percent escapes such as "%20" in it are not taken for
    // placeholders.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(d->scheme).arg(port()).arg(pathAndQuery));
}

void ScriptedHttpServer::enqueue(ScriptedAnswer answer) {
    d->answers.push_back(std::move(answer));
}

const QList<RecordedRequest>& ScriptedHttpServer::requests() const {
    // Refers to the live list, which grows as further requests are read.
    return d->requests;
}

int ScriptedHttpServer::openConnections() const {
    return d->openConnections;
}

} // namespace tonwick::test
