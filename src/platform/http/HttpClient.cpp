#include "platform/http/HttpClient.h"

#include "platform/http/HttpError.h"
#include "platform/work/Cancellation.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tonwick {
namespace {

using namespace std::chrono_literals;

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the client follows a redirect answer to target (a valid address) itself; a step down from https to
// plain http, or to a scheme that is not HTTP, fails where the profile follows every other redirect.
bool followsRedirect(const HttpProfile& profile, const QUrl& from, const QUrl& target) {
    switch (profile.redirects) {
    case HttpProfile::Redirects::notFollowed:
        return false;
    case HttpProfile::Redirects::checkedPerHop:
        return profile.allowRedirect && profile.allowRedirect(target);
    case HttpProfile::Redirects::followUnlessLessSafe:
        if (target.scheme() != "http" && target.scheme() != "https")
            throw URLError(URLError::Code::unsupportedURL, target);
        if (from.scheme() == "https" && target.scheme() == "http")
            throw URLError(URLError::Code::insecureRedirect, target);
        return true;
    }
    return false;
}

std::optional<int> statusOf(const QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// Cancellation handlers and timers never resume the awaiting coroutine inline: the abort, which finishes
// the reply, runs on a later turn of the reply's event loop (and not at all once the reply is gone).
void abortLater(QNetworkReply* reply) {
    QMetaObject::invokeMethod(
        reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

// Collects the body of one hop as it arrives, within the request's limit and into its sink.
class BodyReader {
public:
    BodyReader(const HttpRequest& request, bool followedRedirects)
        : request_(request)
        , followedRedirects_(followedRedirects) {}

    void consume(QNetworkReply* reply) {
        if (!reply->isReadable())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || failed())
            return;
        received_ += chunk.size();
        if (request_.maximumBodySize && received_ > *request_.maximumBodySize) {
            tooLarge_ = true;
            abortLater(reply);
        } else if (!request_.bodySink || isRedirectHop(reply)) {
            body_ += chunk;
        } else if (request_.bodySink->write(chunk) != chunk.size()) {
            sinkError_ = request_.bodySink->errorString();
            abortLater(reply);
        }
    }

    void progress(QNetworkReply* reply, qint64 received, qint64 total) const {
        if (!request_.onProgress || isRedirectHop(reply))
            return;
        // Qt ends a body of unknown length with one report whose total is what arrived.
        const bool lengthKnown = reply->header(QNetworkRequest::ContentLengthHeader).isValid();
        request_.onProgress(received, lengthKnown ? total : -1);
    }

    void throwIfFailed(const QUrl& url) const {
        if (tooLarge_)
            throw HttpBodyTooLargeError(url, *request_.maximumBodySize);
        if (sinkError_)
            throw std::runtime_error("The answer from " + url.host().toStdString() +
                                     " could not be written: " + sinkError_->toStdString());
    }

    // Whether the answer ended before the length its head announced. Qt now and then ends such an answer,
    // whose connection closed part-way through the body, as complete and without an error. A body Qt
    // decoded itself has no length to compare with.
    bool endedShort(QNetworkReply* reply, const QByteArray& method) const {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        const int status = statusOf(reply).value_or(0);
        if (!length.isValid() || method == "HEAD" || status < 200 || status == 204 || status == 304 ||
            (!encoding.isEmpty() && encoding != "identity"))
            return false;
        return received_ < length.toLongLong();
    }

    QByteArray takeBody() { return std::move(body_); }

private:
    bool failed() const { return tooLarge_ || sinkError_; }

    // A redirect answer of a profile that may follow it: its body never goes to the sink.
    bool isRedirectHop(QNetworkReply* reply) const {
        const std::optional<int> status = statusOf(reply);
        return followedRedirects_ && status && isRedirectStatus(*status) && reply->hasRawHeader("Location");
    }

    const HttpRequest& request_;
    bool followedRedirects_;
    qint64 received_ = 0;
    QByteArray body_;
    bool tooLarge_ = false;
    std::optional<QString> sinkError_;
};

// The profile's idle and total limits on one hop. A limit that strikes aborts the reply, which then ends
// with OperationCanceledError, like any other abort: the flag tells this one apart.
class TimeLimits {
public:
    TimeLimits(QNetworkReply* reply, std::chrono::milliseconds idle, std::optional<QDeadlineTimer> deadline,
               const QObject* context) {
        if (idle > 0ms) {
            idle_.setSingleShot(true);
            idle_.setInterval(idle);
            QObject::connect(&idle_, &QTimer::timeout, context, [this, reply] { strike(reply); });
            const auto moved = [this] { idle_.start(); };
            QObject::connect(reply, &QNetworkReply::metaDataChanged, context, moved);
            QObject::connect(reply, &QNetworkReply::readyRead, context, moved);
            QObject::connect(reply, &QNetworkReply::downloadProgress, context, moved);
            QObject::connect(reply, &QNetworkReply::uploadProgress, context, moved);
            idle_.start();
        }
        if (deadline) {
            total_.setSingleShot(true);
            QObject::connect(&total_, &QTimer::timeout, context, [this, reply] { strike(reply); });
            total_.start(std::max<qint64>(deadline->remainingTime(), 0));
        }
    }

    void stop() {
        idle_.stop();
        total_.stop();
    }

    bool struck() const { return struck_; }

private:
    void strike(QNetworkReply* reply) {
        struck_ = true;
        abortLater(reply);
    }

    QTimer idle_;
    QTimer total_;
    bool struck_ = false;
};

// A request body that can be read from its start once. Qt's HTTP layer sends a request once more by itself
// when a connection closes before the answer begins, rewinding its body; this body refuses the rewind once
// any of it was read, and Qt then ends the request with ContentReSendError instead of sending it again.
class UnrepeatableBody final : public QIODevice {
public:
    explicit UnrepeatableBody(QByteArray bytes)
        : bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }

    qint64 size() const override { return bytes_.size(); }

    bool seek(qint64 position) override { return !read_ && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        read_ = true;
        const qint64 count = std::min(maxSize, bytes_.size() - pos());
        std::memcpy(data, bytes_.constData() + pos(), static_cast<std::size_t>(count));
        return count;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    bool read_ = false;
};

// Repeating a request of these methods is harmless, so Qt may send it again.
bool isSafeMethod(const QByteArray& method) {
    return method == "GET" || method == "HEAD";
}

QNetworkReply* start(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& method,
                     const std::optional<QByteArray>& body) {
    if (isSafeMethod(method)) {
        if (method == "GET" && !body)
            return manager.get(request);
        return body ? manager.sendCustomRequest(request, method, *body)
                    : manager.sendCustomRequest(request, method);
    }
    auto* device = new UnrepeatableBody(body.value_or(QByteArray()));
    QNetworkReply* reply =
        method == "POST" ? manager.post(request, device) : manager.sendCustomRequest(request, method, device);
    // The body lives as long as the reply that reads it.
    device->setParent(reply);
    return reply;
}

} // namespace

struct HttpClient::State {
    HttpProfile profile;
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager;
};

struct HttpClient::Hop {
    QUrl url;
    QByteArray method;
    std::optional<QByteArray> body;

    // The request a redirect answer with this status leads to: 303, and 301 or 302 after a POST, turn
    // into a GET without body; 307 and 308 repeat the request.
    Hop redirected(int status, QUrl target) const {
        if (status == 303 || ((status == 301 || status == 302) && method == "POST"))
            return {std::move(target), "GET", std::nullopt};
        return {std::move(target), method, body};
    }
};

HttpClient::HttpClient(HttpProfile profile) {
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    manager->setCookieJar(new RefusingCookieJar(manager.get()));
    // Every hop is a request of ours: Qt, following a redirect itself, now and then sends the request that
    // was redirected once more on the connection it keeps open.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (profile.proxy)
        manager->setProxy(*profile.proxy);
    state_ = std::make_shared<const State>(State{std::move(profile), std::move(manager)});
}

const HttpProfile& HttpClient::profile() const {
    return state_->profile;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::stop_token token) const {
    return exchange(state_, std::move(request), std::move(token));
}

QCoro::Task<HttpResponse> HttpClient::exchange(std::shared_ptr<const State> state, HttpRequest request,
                                               std::stop_token token) {
    const HttpProfile& profile = state->profile;
    std::optional<QDeadlineTimer> deadline;
    if (profile.totalTimeout > 0ms)
        deadline = QDeadlineTimer(profile.totalTimeout);
    Hop hop{request.url, request.method, request.body};
    for (int redirects = 0;; ++redirects) {
        HttpResponse response = co_await awaitHop(state, request, hop, deadline, token);
        const std::optional<QByteArray> location = response.header("Location");
        if (profile.redirects == HttpProfile::Redirects::notFollowed || !isRedirectStatus(response.status) ||
            !location)
            co_return response;
        const QUrl target = response.url.resolved(QUrl::fromEncoded(*location));
        if (!target.isValid() || !followsRedirect(profile, response.url, target))
            co_return response;
        if (redirects == profile.maximumRedirects)
            throw URLError(URLError::Code::httpTooManyRedirects, target);
        hop = hop.redirected(response.status, target);
    }
}

QCoro::Task<HttpResponse> HttpClient::awaitHop(std::shared_ptr<const State> state, HttpRequest request,
                                               Hop hop, std::optional<QDeadlineTimer> deadline,
                                               std::stop_token token) {
    throwIfCancelled(token);
    if (deadline && deadline->hasExpired())
        throw URLError(URLError::Code::timedOut, hop.url);

    const HttpProfile& profile = state->profile;
    QNetworkRequest networkRequest(hop.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    if (!profile.additionalCertificateAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                              profile.additionalCertificateAuthorities);
        networkRequest.setSslConfiguration(tls);
    }

    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        start(*state->manager, networkRequest, hop.method, hop.body));
    QNetworkReply* raw = reply.get();
    BodyReader reader(request, profile.redirects != HttpProfile::Redirects::notFollowed);
    // The context of this hop's connections: they end with the hop, whenever the reply is deleted.
    const QObject hopContext;
    QObject::connect(raw, &QIODevice::readyRead, &hopContext, [&reader, raw] { reader.consume(raw); });
    QObject::connect(
        raw, &QNetworkReply::downloadProgress, &hopContext,
        [&reader, raw](qint64 received, qint64 total) { reader.progress(raw, received, total); });
    TimeLimits limits(raw, profile.idleTimeout, deadline, &hopContext);
    const std::stop_callback onStop(token, [raw] { abortLater(raw); });

    co_await raw;

    limits.stop();
    reader.consume(raw);
    throwIfCancelled(token);
    reader.throwIfFailed(hop.url);
    const std::optional<int> status = statusOf(raw);
    if (const auto failure = transportFailure(raw->error(), status, limits.struck()))
        throw URLError(*failure, hop.url, raw->errorString());
    if (reader.endedShort(raw, hop.method))
        throw URLError(URLError::Code::networkConnectionLost, hop.url,
                       QStringLiteral("the connection closed before the whole answer arrived"));

    HttpResponse response;
    response.url = raw->url();
    response.status = *status;
    for (const auto& [name, value] : raw->rawHeaderPairs())
        response.headers.append({name, value});
    response.body = reader.takeBody();
    co_return response;
}

} // namespace tonwick
