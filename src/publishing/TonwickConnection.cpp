/*
 * Sends a key check or a batch of reports to one address and succeeds only when the reply confirms
 * it. Both operations go through performRequest, which tests the key and the URL, sends the
 * request, maps the status to an error and hands back the body. Each operation then decodes that
 * body itself and treats one it cannot decode as not confirmed. The presence of a request body is
 * what tells an upload from a key check.
 */
#include "publishing/TonwickConnection.h"

#include "platform/http/HttpError.h"
#include "platform/http/UrlPath.h"
#include "platform/json/JsonCoding.h"
#include "publishing/PublishingKey.h"

#include <QHostAddress>

#include <cmath>
#include <string_view>
#include <utility>

namespace tonwick {
namespace {

using json::Json;

const QString unavailableText = QStringLiteral("The Tonwick publishing service is unavailable. Try again.");

// Plenty for a key check's or an upload's reply; a longer one is no reply of the service.
constexpr qint64 replyBodyLimit = 64 * 1024;

// A count written as any JSON number that is exactly an integer in range: 20 and 20.0 alike.
qint64 readCount(const Json& object, std::string_view key) {
    const Json* value = json::findValue(object, key);
    // Integers, missing values and values of other types go to the ordinary reader; only a number
    // written as a float needs the tests below.
    if (!value || !value->is_number_float())
        return json::read<qint64>(object, key);
    const double number = value->get<double>();
    // -2^63 and 2^63, both exact as doubles; qint64 holds the first and not the second.
    constexpr double lowest = -9223372036854775808.0;
    constexpr double beyondHighest = 9223372036854775808.0;
    // 20.0 passes and gives 20, while 20.5 differs from its truncation. 2^63 itself is refused
    // because converting it to qint64 would be undefined.
    if (std::trunc(number) != number || number < lowest || number >= beyondHighest)
        json::wrongType(key, "an integer in range", *value);
    return static_cast<qint64>(number);
}

// The status table: the first row that matches decides; only 200 succeeds.
void throwUnlessAccepted(int status) {
    // Statuses 429 and 500 to 599 throw the retryable type and the others its base class, so a
    // handler for the base class placed first would hide the difference.
    if (status == 429)
        throw TonwickConnection::RetryablePublicationError(
            QStringLiteral("Tonwick received too many requests. Wait a minute before publishing again."));
    if (status == 422)
        throw UserFacingError(QStringLiteral("Tonwick found inconsistent measurements in this batch. The "
                                             "reports are still saved on this computer."));
    if (status == 401)
        throw UserFacingError(QStringLiteral("Tonwick rejected the publishing key."));
    if (status >= 500 && status <= 599)
        throw TonwickConnection::RetryablePublicationError(
            QStringLiteral("The Tonwick publishing service is unavailable. Try again shortly."));
    // Everything left over fails here, including other success codes such as 204 and redirects
    // such as 302.
    if (status != 200)
        throw UserFacingError(unavailableText);
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The key is a bearer credential: it goes over HTTPS only, or to a test's plain loopback server.
bool carriesKeySafely(const QUrl& url, bool plainLoopbackAllowed) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return plainLoopbackAllowed && scheme == u"http" && isLoopbackHost(url.host());
}

} // namespace

Json TonwickConnection::Batch::toJson() const {
    Json list = Json::array();
    for (const PublishedInspection& report : reports)
        list.push_back(report.toJson());
    // nlohmann::json reads a pair that starts with a string as an object member, so this is
    // {"reports": [...]}, and an empty batch gives {"reports": []}.
    return Json{{"reports", std::move(list)}};
}

TonwickConnection::Receipt TonwickConnection::Receipt::fromJson(const Json& value) {
    json::requireObject(value, "Receipt");
    return {readCount(value, "published")};
}

TonwickConnection::Authorization TonwickConnection::Authorization::fromJson(const Json& value) {
    json::requireObject(value, "Authorization");
    return {json::read<bool>(value, "authorized")};
}

TonwickConnection::TonwickConnection(QUrl baseURL, HttpClient session)
    : baseURL_(std::move(baseURL))
    , session_(std::move(session)) {}

TonwickConnection::TonwickConnection(QUrl baseURL, HttpClient session, PlainLoopbackForTesting)
    : baseURL_(std::move(baseURL))
    , session_(std::move(session))
    , plainLoopbackAllowed_(true) {}

// Copies all that a request needs, so the coroutine that receives it holds no reference to the
// connection.
TonwickConnection::Route TonwickConnection::route() const {
    return {appendingPathComponent(baseURL_, QStringLiteral("api/publish")), session_, plainLoopbackAllowed_};
}

// The parameters are taken by value because the coroutine frame must own them across the
// suspension; a reference could outlive the caller's object.
QCoro::Task<QByteArray> TonwickConnection::performRequest(Route route, QString key,
                                                          std::optional<QByteArray> body,
                                                          std::stop_token token) {
    // Both tests come before the request is built, so a malformed key or a refused URL causes no
    // network traffic. The format also rules out a line break in the header made from the key.
    if (!isValidPublishingKey(key))
        throw UserFacingError(
            QStringLiteral("Enter the 64-character hexadecimal publishing key for Tonwick."));
    if (!carriesKeySafely(route.url, route.plainLoopbackAllowed))
        throw UserFacingError(unavailableText);

    HttpRequest request;
    request.url = route.url;
    request.headers.append({QByteArray("Authorization"), "Bearer " + key.toUtf8()});
    // A key check passes no body and keeps the request's default method; an upload becomes a POST.
    if (body) {
        request.method = "POST";
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        request.body = std::move(body);
    }
    request.maximumBodySize = replyBodyLimit;
    HttpResponse response;
    try {
        response = co_await route.session.send(std::move(request), std::move(token));
    } catch (const HttpBodyTooLargeError&) {
        throw UserFacingError(unavailableText);
    }
    throwUnlessAccepted(response.status);
    co_return response.body;
}

// Both operations read the connection only before their first suspension, so a task may outlive it.
QCoro::Task<> TonwickConnection::authorize(QString key, std::stop_token token) const {
    const QByteArray reply = co_await performRequest(route(), std::move(key), std::nullopt, std::move(token));
    // Stays false when decoding throws, so an unreadable reply ends in the same message as an
    // explicit false.
    bool authorized = false;
    try {
        authorized = Authorization::fromJson(Json::parse(reply.toStdString())).authorized;
    } catch (const Json::exception&) {
    }
    if (!authorized)
        throw UserFacingError(QStringLiteral("Tonwick didn’t confirm the publishing connection."));
}

QCoro::Task<> TonwickConnection::publish(std::vector<PublishedInspection> reports, QString key,
                                         std::stop_token token) const {
    // Counted before the reports are moved into the batch, since the vector no longer holds them
    // afterwards.
    const auto count = static_cast<qint64>(reports.size());
    QByteArray body = QByteArray::fromStdString(Batch{std::move(reports)}.toJson().dump());
    const QByteArray reply =
        co_await performRequest(route(), std::move(key), std::move(body), std::move(token));
    std::optional<qint64> published;
    try {
        published = Receipt::fromJson(Json::parse(reply.toStdString())).published;
    } catch (const Json::exception&) {
    }
    // An empty optional equals no count, so an unreadable receipt fails just as a short one does:
    // with 20 reports sent, "published": 19 is refused and 20 or 20.0 is accepted.
    if (published != count)
        throw UserFacingError(
            QStringLiteral("Tonwick didn’t accept the entire batch. You can try it again."));
}

} // namespace tonwick
