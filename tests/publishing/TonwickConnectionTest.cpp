/*
 * Runs TonwickConnection against a scripted local HTTP server and checks both ends of each
 * exchange: the request that arrived and the outcome the caller got. A test queues its answers
 * first, then drives authorize() or publish() to the end through wait(), which turns the result or
 * the exception into an Ending, and last reads the requests the server recorded. GoogleTest builds
 * a new fixture for each test, so queued answers and recorded requests never pass from one test to
 * the next, but within a test they add up. Where https matters, an HttpsTestRig with its own
 * server takes over.
 */
#include "publishing/TonwickConnection.h"

#include "platform/http/HttpError.h"
#include "platform/json/JsonCoding.h"
#include "platform/work/Cancellation.h"
#include "publishing/MakePublishedInspection.h"
#include "support/HttpsTestRig.h"
#include "support/SampleReports.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskOutcome.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <stop_token>

namespace tonwick {
namespace {

using namespace std::chrono_literals;
using json::Json;
using test::ScriptedAnswer;
using test::ScriptedHttpServer;
using Retryable = TonwickConnection::RetryablePublicationError;

// 16 digits times 4 gives the 64 lower-case hexadecimal characters the connection demands. The
// malformed keys further down are cut from or added to this one, so its length has to stay 64 for
// them to miss by exactly one step.
const QString key = QStringLiteral("0123456789abcdef").repeated(4);
// The general refusal: unexpected statuses, oversized replies and addresses that are not https all
// end in it. The text for 5xx answers differs only in its last words, so the tests compare whole
// messages.
const QString unavailable = QStringLiteral("The Tonwick publishing service is unavailable. Try again.");
const QString badKey = QStringLiteral("Enter the 64-character hexadecimal publishing key for Tonwick.");
// This text and the next belong to a 200 answer whose body does not hold up: this one for a key
// check, the next for an upload.
const QString notConfirmed = QStringLiteral("Tonwick didn’t confirm the publishing connection.");
const QString notAccepted = QStringLiteral("Tonwick didn’t accept the entire batch. You can try it again.");

ScriptedAnswer json200(QByteArray body) {
    return ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, body);
}

// Builds signed payloads that differ in id, title and number, so that a swapped or repeated report
// shows in a comparison. The same count gives the same ids again, because each id is derived from
// the index alone.
std::vector<PublishedInspection> payloads(int count) {
    std::vector<PublishedInspection> list;
    const SigningKey signingKey(key.toUtf8());
    for (int i = 0; i < count; ++i) {
        const QString id = test::seedDigest(QString::number(i));
        // The result is dereferenced unchecked, so the sample measurement has to be one that
        // makePublishedInspection() accepts.
        list.push_back(*makePublishedInspection(id, PublishedInspection::Source::local,
                                                {QStringLiteral("Song %1").arg(i), {}, {}, i + 1, {}, {}, {}},
                                                test::completeMeasurement(id), signingKey));
    }
    return list;
}

// The outcome of an operation that returns nothing.
struct Ending : test::TaskOutcome<std::monostate> {
    bool succeeded() const { return !error; }
    // The message of a user-facing error, or a note saying what ended the call instead.
    QString message() const {
        // The retryable error is found here too, which lets the status table compare its message
        // like that of a final error. Other errors, such as URLError or CancellationError, yield
        // the placeholder and are examined with errorAs().
        if (const auto* failure = errorAs<UserFacingError>())
            return failure->message();
        return error ? QStringLiteral("<another error>") : QStringLiteral("<success>");
    }
};

// Blocks until the task has finished. An exception from the call is kept in the Ending and does
// not leave this function, so a test can go on to look at the server after a failure.
Ending wait(QCoro::Task<> task) {
    return {test::waitForOutcome(std::move(task))};
}

class TonwickConnectionTest : public ::testing::Test {
protected:
    // The last argument allows plain http, which the scripted server speaks, but only to a
    // loopback address; TheKeyGoesOnlyOverHttps checks both limits. Each call makes a new
    // connection value with its own client, so tests about reuse have to keep one.
    TonwickConnection connection(HttpProfile profile = HttpProfile::catalogueService()) const {
        return TonwickConnection(server.url("/tonwick"), HttpClient(std::move(profile)),
                                 TonwickConnection::PlainLoopbackForTesting{});
    }
    // Header values are compared without printing them: they carry the key.
    static bool hasOnlyHeader(const test::RecordedRequest& request, const char* name,
                              const QByteArray& value) {
        // Comparing the whole list also catches a header that was sent twice, which a look at the
        // first value would miss.
        return request.headerValues(name) == QList<QByteArray>{value};
    }

    ScriptedHttpServer server;
};

TEST_F(TonwickConnectionTest, KeyCheckIsAGetWithTheBearerKey) {
    // The extra member shows that unknown fields in the reply do not disturb the check.
    server.enqueue(json200(R"({"authorized": true, "account": "x"})"));
    const Ending ending = wait(connection().authorize(key));
    EXPECT_TRUE(ending.succeeded()) << ending.message().toStdString();
    // An ASSERT, because first() on an empty list is not allowed and the test must stop before it.
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    // The base address ends in /tonwick, so this also proves that the API path is appended to the
    // base path and does not replace it.
    EXPECT_EQ(request.target, "/tonwick/api/publish");
    EXPECT_TRUE(hasOnlyHeader(request, "Authorization", "Bearer " + key.toUtf8()));
    EXPECT_TRUE(request.headerValues("Content-Type").isEmpty());
    EXPECT_TRUE(request.headerValues("Cookie").isEmpty());
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(TonwickConnectionTest, UploadPostsTheBatchAsCompactJson) {
    const auto reports = payloads(2);
    server.enqueue(json200(R"({"published": 2, "skipped": []})"));
    const Ending ending = wait(connection().publish(reports, key));
    EXPECT_TRUE(ending.succeeded()) << ending.message().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/tonwick/api/publish");
    EXPECT_TRUE(hasOnlyHeader(request, "Authorization", "Bearer " + key.toUtf8()));
    EXPECT_EQ(request.headerValues("Content-Type"), QList<QByteArray>{"application/json"});
    // Parsing first checks the content whatever its layout; the comparison with dump() below then
    // pins the exact bytes. A body that is not JSON makes parse() throw and fails the test.
    const Json body = Json::parse(request.body.toStdString());
    // The order of the array matters: reports go out in the order they were passed. The outer
    // parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(body, (Json{{"reports", Json::array({reports[0].toJson(), reports[1].toJson()})}}));
    EXPECT_EQ(request.body.toStdString(), body.dump()); // compact: no white space between tokens
}

TEST_F(TonwickConnectionTest, StatusesMapToTheirErrors) {
    enum class Kind { success, userFacing, retryable };
    struct Case {
        int status;
        Kind kind;
        QString message;
    };
    const QString shortly =
        QStringLiteral("The Tonwick publishing service is unavailable. Try again shortly.");
    // The cases sit on both sides of each border. Only 200 succeeds, so 201 and 204 fail although
    // they are in the 2xx range; 499 and 600 are final while 500 and 599 may be retried; 429 is
    // the one retryable status below 500.
    const Case cases[] = {
        {200, Kind::success, {}},
        {201, Kind::userFacing, unavailable},
        {204, Kind::userFacing, unavailable},
        {302, Kind::userFacing, unavailable},
        {307, Kind::userFacing, unavailable},
        {400, Kind::userFacing, unavailable},
        {401, Kind::userFacing, QStringLiteral("Tonwick rejected the publishing key.")},
        {403, Kind::userFacing, unavailable},
        {404, Kind::userFacing, unavailable},
        {405, Kind::userFacing, unavailable},
        {418, Kind::userFacing, unavailable},
        {422, Kind::userFacing,
         QStringLiteral(
             "Tonwick found inconsistent measurements in this batch. The reports are still saved on "
             "this computer.")},
        {429, Kind::retryable,
         QStringLiteral("Tonwick received too many requests. Wait a minute before publishing again.")},
        {499, Kind::userFacing, unavailable},
        {500, Kind::retryable, shortly},
        {503, Kind::retryable, shortly},
        {599, Kind::retryable, shortly},
        {600, Kind::userFacing, unavailable},
    };
    // One payload, to match the count of 1 in the upload answer. With another size the 200 case
    // would fail on the receipt and not test the status.
    const auto batch = payloads(1);
    for (const bool upload : {false, true}) {
        for (const Case& c : cases) {
            QByteArray body = upload ? R"({"published": 1})" : R"({"authorized": true})";
            // A 204 answer has no body by definition; bytes after its header could be taken for
            // the start of another answer.
            if (c.status == 204)
                body.clear();
            // A redirect and a wait the server asks for are not heeded: a followed redirect would reach
            // the server without an answer scripted for it, which fails the test.
            server.enqueue(ScriptedAnswer::respond(
                c.status, {{"Location", server.url("/elsewhere").toEncoded()}, {"Retry-After", "0"}}, body));
            // The server's list grows over all passes of the loop, so the check is for exactly one
            // more request than before. A second one would mean a redirect was followed or a retry
            // was made.
            const qsizetype before = server.requests().size();
            const Ending ending =
                wait(upload ? connection().publish(batch, key) : connection().authorize(key));
            const std::string label = (upload ? "upload " : "key check ") + std::to_string(c.status);
            EXPECT_EQ(server.requests().size(), before + 1) << label;
            EXPECT_EQ(ending.succeeded(), c.kind == Kind::success) << label;
            // Checked in both directions: a final error that could be caught as retryable would
            // lead a caller to send the batch again for nothing.
            EXPECT_EQ(ending.errorAs<Retryable>() != nullptr, c.kind == Kind::retryable) << label;
            if (c.kind != Kind::success) {
                EXPECT_EQ(ending.message(), c.message) << label;
            }
        }
    }
}

TEST_F(TonwickConnectionTest, MalformedKeysFailBeforeAnyRequest) {
    // One character short, one too many, and an upper-case digit. The two keys with é separate
    // characters from bytes: the first has 64 characters but 65 bytes in UTF-8, the second 63
    // characters but 64 bytes, so a check of the length alone would let one of them through. The
    // last is a null string.
    const QString cases[] = {
        key.left(63),
        key + u'0',
        QString(key).replace(0, 1, u'A'),
        key.left(63) + QStringLiteral("\u00e9"),
        key.left(62) + QStringLiteral("\u00e9"),
        QString(),
    };
    for (const QString& malformed : cases) {
        EXPECT_EQ(wait(connection().authorize(malformed)).message(), badKey);
        EXPECT_EQ(wait(connection().publish(payloads(1), malformed)).message(), badKey);
    }
    // No answer was queued either; the key is checked before anything is sent, for uploads as well
    // as key checks.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TonwickConnectionTest, KeyCheckNeedsAuthorizedTrue) {
    // Only the JSON value true under this name counts. The string "true", the number 1 and a true
    // outside an object are refused, as are a body that is not JSON and an empty one, although the
    // status is 200 each time.
    const char* bodies[] = {
        R"({})",
        R"({"authorized": false})",
        R"({"authorized": "true"})",
        R"({"authorized": 1})",
        R"([true])",
        "authorized",
        "",
    };
    for (const char* body : bodies) {
        server.enqueue(json200(body));
        EXPECT_EQ(wait(connection().authorize(key)).message(), notConfirmed) << body;
    }
}

TEST_F(TonwickConnectionTest, UploadNeedsAReceiptForEveryPayload) {
    const auto batch = payloads(20);
    // The count must equal the batch size as a number, however it is written: 20.0 and 2e1 pass.
    // Truncating would let 20.5 through and rounding 19.999999999. 18446744073709551636 is 2^64 +
    // 20 and would wrap to 20 in 64 bits, while 1e300 fits no integer type. A count above the
    // batch is refused like one below it.
    const struct {
        const char* body;
        bool accepted;
    } cases[] = {
        {R"({"published": 20, "ignored": {"a": 1}})", true},
        {R"({"published": 20.0})", true},
        {R"({"published": 2e1})", true},
        {R"({"published": 20.5})", false},
        {R"({"published": 19.999999999})", false},
        {R"({"published": 19})", false},
        {R"({"published": 21})", false},
        {R"({"published": 1e300})", false},
        {R"({"published": 18446744073709551636})", false},
        {R"({})", false},
        {R"({"published": "20"})", false},
        {R"({"published": null})", false},
        {"published", false},
    };
    for (const auto& c : cases) {
        server.enqueue(json200(c.body));
        const Ending ending = wait(connection().publish(batch, key));
        EXPECT_EQ(ending.succeeded(), c.accepted) << c.body;
        if (!c.accepted) {
            EXPECT_EQ(ending.message(), notAccepted) << c.body;
        }
    }
}

TEST_F(TonwickConnectionTest, NonFiniteNumberFailsBeforeAnyRequest) {
    auto batch = payloads(2);
    // JSON has no notation for infinity. The bad value sits in the second payload, so the empty
    // request list shows that the whole batch is encoded before the first byte goes out.
    batch[1].lra = std::numeric_limits<double>::infinity();
    const Ending ending = wait(connection().publish(batch, key));
    EXPECT_NE(ending.errorAs<Json::exception>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TonwickConnectionTest, NoCookieIsSentBackAndNoReplyIsCached) {
    // This answer invites both mistakes: it sets a cookie for every path and permits caching for
    // an hour.
    server.enqueue(ScriptedAnswer::respond(200,
                                           {{"Content-Type", "application/json"},
                                            {"Set-Cookie", "session=abc; Path=/"},
                                            {"Cache-Control", "public, max-age=3600"}},
                                           R"({"authorized": true})"));
    // The second answer is the opposite of the first. A cached reply would make the second call
    // succeed and leave this answer unused.
    server.enqueue(json200(R"({"authorized": false})"));
    // Both calls have to go through one value; with a fresh client for each, a cookie jar or cache
    // would have nothing to carry over.
    const TonwickConnection shared = connection();
    EXPECT_TRUE(wait(shared.authorize(key)).succeeded());
    EXPECT_EQ(wait(shared.authorize(key)).message(), notConfirmed);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[1].headerValues("Cookie").isEmpty());
}

TEST_F(TonwickConnectionTest, TransportErrorsPassThroughUnchanged) {
    // The header promises 100 bytes and 5 arrive. The status is already 200 by then, so the test
    // also shows that a broken transfer is not reported as a refused or incomplete reply.
    const QByteArray cutShort = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"pub";
    server.enqueue(ScriptedAnswer::closeEarly(cutShort));
    const Ending check = wait(connection().authorize(key));
    ASSERT_NE(check.errorAs<URLError>(), nullptr) << check.message().toStdString();
    EXPECT_EQ(check.errorAs<URLError>()->code(), URLError::Code::networkConnectionLost);

    server.enqueue(ScriptedAnswer::closeEarly(cutShort));
    const Ending upload = wait(connection().publish(payloads(1), key));
    ASSERT_NE(upload.errorAs<URLError>(), nullptr) << upload.message().toStdString();
    EXPECT_EQ(upload.errorAs<URLError>()->code(), URLError::Code::networkConnectionLost);
}

// Qt would send the batch again on a fresh connection by itself, and a service that stored it before the
// connection closed would store it twice.
TEST_F(TonwickConnectionTest, ABatchIsSentOnceWhenTheKeptAliveConnectionCloses) {
    // Declared before the cases, which hold a reference to its server and a client built from its
    // configuration, so that it outlives them.
    test::HttpsTestRig rig;
    const struct {
        const char* name;
        ScriptedHttpServer& server;
        TonwickConnection connection;
    } cases[] = {
        {"http", server, connection()},
        {"https", rig.server,
         TonwickConnection(QUrl("https://catalogue.tonwick.test/tonwick"),
                           HttpClient(rig.configuration().applyTo(HttpProfile::catalogueService())))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.server.enqueue(json200(R"({"published": 1})"));
        ASSERT_TRUE(wait(c.connection.publish(payloads(1), key)).succeeded());
        // The first upload must leave its connection open. Without a kept-alive connection to
        // reuse, the second upload would not meet the situation this test is about.
        ASSERT_EQ(c.server.openConnections(), 1);
        // Closes without sending a byte in reply, after the request has been received.
        c.server.enqueue(ScriptedAnswer::closeEarly());

        const Ending upload = wait(c.connection.publish(payloads(1), key));

        ASSERT_NE(upload.errorAs<URLError>(), nullptr) << upload.message().toStdString();
        EXPECT_EQ(upload.errorAs<URLError>()->code(), URLError::Code::networkConnectionLost);
        // Keeps the event loop running a little longer, so that a repeated request sent late would
        // still be counted below.
        QTest::qWait(100);
        // Two in all: the successful upload and the one cut off. A silent second sending would
        // make it three.
        ASSERT_EQ(c.server.requests().size(), 2);
        EXPECT_EQ(c.server.requests()[1].method, "POST");
    }
}

TEST_F(TonwickConnectionTest, AReplyOverSixtyFourKibibytesIsNoReplyOfTheService) {
    const qsizetype limit = 64 * 1024;
    const QByteArray receipt = R"({"published": 1})";
    // JSON allows white space after the value, so the padding changes only the size: 16 bytes of
    // receipt and 65,520 spaces make exactly 65,536. This body is accepted below, and one more
    // space makes it too long.
    const QByteArray fits = receipt + QByteArray(limit - receipt.size(), ' ');
    server.enqueue(json200(fits + ' '));
    EXPECT_EQ(wait(connection().publish(payloads(1), key)).message(), unavailable);
    // The size outranks the status: a 503 of normal length would give the retryable error with its
    // own text, but this one ends in the general message.
    server.enqueue(ScriptedAnswer::respond(503, {}, QByteArray(limit + 1, 'x')));
    EXPECT_EQ(wait(connection().authorize(key)).message(), unavailable);
    server.enqueue(json200(fits));
    EXPECT_TRUE(wait(connection().publish(payloads(1), key)).succeeded());
}

TEST_F(TonwickConnectionTest, TheWholeExchangeHasATimeLimit) {
    HttpProfile profile = HttpProfile::catalogueService();
    // At one step every 50 ms, about six steps fit into this limit, far fewer than the body needs.
    profile.totalTimeout = 300ms;
    // Every byte arrives well within the wait for data, but the whole answer would take seconds.
    server.enqueue(std::move(json200(R"({"authorized": true, "padding": "..........................."})"))
                       .dripping(1, 50ms));
    const Ending ending = wait(connection(profile).authorize(key));
    const auto* failure = ending.errorAs<URLError>();
    ASSERT_NE(failure, nullptr) << ending.message().toStdString();
    EXPECT_EQ(failure->code(), URLError::Code::timedOut);
}

TEST_F(TonwickConnectionTest, CancellingTheCallerAbortsTheExchange) {
    // An answer that never comes, so that nothing but the cancellation can end the call.
    server.enqueue(ScriptedAnswer::silence());
    std::stop_source stop;
    std::optional<TonwickConnection> shortLived = connection();
    QCoro::Task<> task = shortLived->authorize(key, stop.get_token());
    shortLived.reset(); // the running call does not depend on the connection value
    // Stopped once the request has arrived, so that it is an exchange under way that ends.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
        stop.request_stop();
    });
    EXPECT_NE(wait(std::move(task)).errorAs<CancellationError>(), nullptr);
    // The cancelled exchange is not tried again.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(TonwickConnection, TheKeyTravelsOverHttpsWithoutTheTestOption) {
    test::HttpsTestRig rig;
    rig.server.enqueue(json200(R"({"authorized": true})"));
    // Built without the loopback option, as opposed to the fixture's connection().
    const TonwickConnection secure(QUrl("https://catalogue.tonwick.test/tonwick"),
                                   HttpClient(rig.configuration().applyTo(HttpProfile::catalogueService())));
    const Ending ending = wait(secure.authorize(key));
    EXPECT_TRUE(ending.succeeded()) << ending.message().toStdString();
    // The host name reaches the rig through its proxy, and the list holds just this one host, so
    // the key went nowhere else.
    EXPECT_EQ(rig.proxy.tunnelledHosts(), QStringList{"catalogue.tonwick.test"});
    ASSERT_EQ(rig.server.requests().size(), 1);
    EXPECT_EQ(rig.server.requests().first().target, "/tonwick/api/publish");
}

TEST_F(TonwickConnectionTest, TheKeyGoesOnlyOverHttps) {
    // Loopback address, but without the option: plain http is refused even there.
    const TonwickConnection plain(server.url("/tonwick"));
    EXPECT_EQ(wait(plain.authorize(key)).message(), unavailable);
    EXPECT_EQ(wait(plain.publish(payloads(1), key)).message(), unavailable);
    // The option is given, but the host is not loopback, so it does not help.
    const TonwickConnection remote(QUrl("http://catalogue.test/tonwick"),
                                   HttpClient(HttpProfile::catalogueService()),
                                   TonwickConnection::PlainLoopbackForTesting{});
    EXPECT_EQ(wait(remote.authorize(key)).message(), unavailable);
    // Covers the two calls to the local server: both were refused before a connection carried the
    // key.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace tonwick
