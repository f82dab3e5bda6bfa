/*
 * Runs the HTTP client against a scripted local server that hands out queued answers and records
 * the requests it gets. A test queues its answers first, sends through a client built from a
 * profile, waits for the outcome and then compares both the outcome and the server's record. The
 * record matters as much as the outcome, since it reveals a repeated request, a redirect followed
 * unasked or a header added on the way. An outcome holds either a response or an error, and a
 * response may carry any status.
 */
#include "platform/http/HttpClient.h"

#include "platform/http/HttpError.h"
#include "platform/work/Cancellation.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskOutcome.h"

#include <QBuffer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using namespace std::chrono_literals;
using test::RecordedRequest;
using test::ScriptedAnswer;
using test::ScriptedHttpServer;
using test::waitForOutcome;

struct NamedProfile {
    const char* name;
    HttpProfile profile;
};

// The tests of headers and of statuses loop over this list, so a profile left out of it escapes
// both. The download profile gets a check that allows every redirect target.
QList<NamedProfile> everyProfile() {
    return {{"musicBrainzLookup", HttpProfile::musicBrainzLookup()},
            {"catalogueService", HttpProfile::catalogueService()},
            {"releaseFeed", HttpProfile::releaseFeed()},
            {"releaseDownload", HttpProfile::releaseDownload([](const QUrl&) { return true; })}};
}

// Leaves the method at its default, which the first test pins down as GET. Tests that post set
// method and body afterwards.
HttpRequest get(QUrl url, HttpHeaders headers = {}) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    return request;
}

// Gives no value both for a success and for an error of another type, so comparing the result with
// a code fails in either case instead of dereferencing null.
std::optional<URLError::Code> urlErrorCode(const test::TaskOutcome<HttpResponse>& outcome) {
    const URLError* error = outcome.errorAs<URLError>();
    return error ? std::optional(error->code()) : std::nullopt;
}

TEST(HttpClient, EveryProfileSendsTheGivenHeadersOnceAndKeepsNoCookiesAndNoCache) {
    for (const auto& [name, profile] : everyProfile()) {
        SCOPED_TRACE(name);
        ScriptedHttpServer server;
        // The first answer invites the client to store a cookie and to reuse the body for an hour.
        // The second request is identical, so a cache would return "first" again and a cookie
        // store would add a Cookie header.
        server.enqueue(ScriptedAnswer::respond(
            200, {{"Set-Cookie", "session=1; Path=/"}, {"Cache-Control", "public, max-age=3600"}}, "first"));
        server.enqueue(ScriptedAnswer::respond(200, {}, "second"));
        const HttpClient client(profile);
        const HttpHeaders headers = {{"User-Agent", "Tonwick/1 (https://site.test/tonwick)"},
                                     {"Authorization", "Bearer k"}};

        const auto first = waitForOutcome(client.send(get(server.url("/item?a=1+2"), headers)));
        const auto second = waitForOutcome(client.send(get(server.url("/item?a=1+2"), headers)));

        ASSERT_TRUE(first.value && second.value);
        EXPECT_EQ(second.value->body, "second");
        ASSERT_EQ(server.requests().size(), 2);
        for (const RecordedRequest& request : server.requests()) {
            EXPECT_EQ(request.method, "GET");
            // The plus sign must arrive as it was written, neither escaped nor turned into a
            // space.
            EXPECT_EQ(request.target, "/item?a=1+2");
            // The whole list of values is compared, so a default User-Agent sent next to the given
            // one would show up as a second element.
            EXPECT_EQ(request.headerValues("User-Agent"),
                      QList<QByteArray>{"Tonwick/1 (https://site.test/tonwick)"});
            EXPECT_EQ(request.headerValues("Authorization"), QList<QByteArray>{"Bearer k"});
            EXPECT_TRUE(request.headerValues("Cookie").isEmpty());
        }
    }
}

TEST(HttpClient, PostsTheBodyWithTheGivenContentTypeOnly) {
    ScriptedHttpServer server;
    server.enqueue(
        ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, R"({"published":1})"));
    HttpRequest request = get(server.url("/tonwick/api/publish"), {{"Content-Type", "application/json"}});
    request.method = "POST";
    request.body = R"({"reports":[{"id":"x"}]})";

    // The temporary client lives until the end of the full expression, and so until the wait is
    // over.
    const auto outcome = waitForOutcome(HttpClient(HttpProfile::catalogueService()).send(request));

    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->body, R"({"published":1})");
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest& sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    // The body has to arrive byte for byte, and its type once, with nothing added by the network
    // library.
    EXPECT_EQ(sent.body, R"({"reports":[{"id":"x"}]})");
    EXPECT_EQ(sent.headerValues("Content-Type"), QList<QByteArray>{"application/json"});
}

TEST(HttpClient, AnAnswerWithAnyStatusIsAResponse) {
    // Qt ends some of these with an error of its own, 400 and 418 with the one it also gives an answer it
    // cannot parse.
    const int statuses[] = {201, 204, 400, 401, 404, 405, 407, 418, 429, 499, 500, 503, 599, 600};
    for (const auto& [name, profile] : everyProfile()) {
        // All statuses of a profile go through one client and one server, so an answer that upset
        // the client's state would show in the statuses after it.
        ScriptedHttpServer server;
        const HttpClient client(profile);
        for (const int status : statuses) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(status));
            // HTTP allows no body with 204, so that case expects an empty one.
            const QByteArray body = status == 204 ? QByteArray() : "status " + QByteArray::number(status);
            server.enqueue(ScriptedAnswer::respond(status, {{"retry-after", "3"}}, body));

            const auto outcome = waitForOutcome(client.send(get(server.url("/answer"))));

            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(outcome.value->status, status);
            EXPECT_EQ(outcome.value->body, body);
            // Sent as retry-after and asked for as Retry-After: header names are compared without
            // regard to case.
            EXPECT_EQ(outcome.value->header("Retry-After"), QByteArray("3"));
            EXPECT_EQ(outcome.value->url, server.url("/answer"));
        }
    }
}

TEST(HttpClient, AnAnswerToAPostWithAnyStatusIsAResponse) {
    ScriptedHttpServer server;
    const HttpClient client(HttpProfile::catalogueService());
    // 302, 307 and 308 carry a Location here, yet this profile must hand them back as they are;
    // following one would send a second request for which no answer is queued.
    for (const int status : {200, 302, 307, 308, 400, 418, 503}) {
        SCOPED_TRACE(status);
        server.enqueue(ScriptedAnswer::respond(status, {{"Location", "/elsewhere"}}, "answer"));
        HttpRequest request = get(server.url("/api/publish"));
        request.method = "POST";
        request.body = "{}";

        const auto outcome = waitForOutcome(client.send(request));

        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(outcome.value->status, status);
        EXPECT_EQ(outcome.value->body, "answer");
    }
    // One request for each of the seven statuses, so nothing was repeated or redirected.
    EXPECT_EQ(server.requests().size(), 7);
}

// A refused redirect is no error: the 302 itself becomes the response, with its Location still
// readable. This holds both for profiles that follow none and for a download whose check says no.
TEST(HttpClient, RedirectsAreFollowedOnlyWhereTheProfileSaysSo) {
    const struct {
        const char* name;
        HttpProfile profile;
        bool followed;
    } cases[] = {
        {"musicBrainzLookup", HttpProfile::musicBrainzLookup(), true},
        {"catalogueService", HttpProfile::catalogueService(), false},
        {"releaseFeed", HttpProfile::releaseFeed(), false},
        {"releaseDownload allowing", HttpProfile::releaseDownload([](const QUrl&) { return true; }), true},
        {"releaseDownload refusing", HttpProfile::releaseDownload([](const QUrl&) { return false; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        // The connection stays open, where a redirect followed by Qt itself is now and then sent twice.
        server.enqueue(ScriptedAnswer::respond(302, {{"Location", "next/b?x=1"}}, "moved"));
        server.enqueue(ScriptedAnswer::respond(200, {}, "arrived"));
        // The request only points to the sink, so it must be open before sending and outlive the
        // wait.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        HttpRequest request = get(server.url("/first/a"));
        request.bodySink = &sink;

        const auto outcome = waitForOutcome(HttpClient(c.profile).send(request));

        ASSERT_TRUE(outcome.value);
        if (c.followed) {
            EXPECT_EQ(outcome.value->status, 200);
            // The relative Location is resolved against the URL that was asked: next/b?x=1 seen
            // from /first/a gives /first/next/b?x=1. The response carries the final URL, not the
            // first one.
            EXPECT_EQ(outcome.value->url, server.url("/first/next/b?x=1"));
            ASSERT_EQ(server.requests().size(), 2);
            EXPECT_EQ(server.requests()[1].target, "/first/next/b?x=1");
            EXPECT_EQ(sink.data(), "arrived");
        } else {
            // What the sink holds depends on the mode. Under checkedPerHop a redirect's body is
            // kept out even when the target is refused; in other modes an unfollowed 302 is an
            // ordinary answer, and its body, "moved", is written.
            EXPECT_EQ(outcome.value->status, 302);
            EXPECT_EQ(outcome.value->url, server.url("/first/a"));
            EXPECT_EQ(outcome.value->header("Location"), QByteArray("next/b?x=1"));
            EXPECT_EQ(server.requests().size(), 1);
            // A redirect answer's body never goes to the sink, and the sink receives nothing else.
            EXPECT_EQ(sink.data(),
                      c.profile.redirects == HttpProfile::Redirects::checkedPerHop ? "" : "moved");
        }
    }
}

// The scheme of the target is checked before anything is opened, so the outcome is an error and
// not the 302, and the server sees only the first request.
TEST(HttpClient, ALookupFollowsNoRedirectOutOfHttp) {
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/file"}) {
        SCOPED_TRACE(target);
        ScriptedHttpServer server;
        server.enqueue(ScriptedAnswer::respond(302, {{"Location", target}}));

        const auto outcome =
            waitForOutcome(HttpClient(HttpProfile::musicBrainzLookup()).send(get(server.url("/ws/2/x"))));

        EXPECT_EQ(urlErrorCode(outcome), URLError::Code::unsupportedURL);
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(HttpClient, EveryCheckedHopIsOfferedAndTheNumberOfHopsIsBounded) {
    // Five is the last number of hops allowed. With 5, /start and /hop1 to /hop5 make six requests
    // and the last gets the archive. With 6, the same six requests are all answered by redirects,
    // and the step to /hop6 is refused.
    for (const int hops : {5, 6}) {
        SCOPED_TRACE(hops);
        ScriptedHttpServer server;
        for (int i = 1; i <= hops; ++i)
            server.enqueue(ScriptedAnswer::respond(
                307, {{"Location", server.url(QString("/hop%1").arg(i)).toEncoded()}}));
        server.enqueue(ScriptedAnswer::respond(200, {}, "archive"));
        // The check writes to this list by reference while the request runs, so the list has to
        // outlive the client.
        QList<QUrl> offered;
        const HttpClient client(HttpProfile::releaseDownload([&offered](const QUrl& target) {
            offered.append(target);
            return true;
        }));

        const auto outcome = waitForOutcome(client.send(get(server.url("/start"))));

        if (hops == 5) {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(outcome.value->body, "archive");
            EXPECT_EQ(outcome.value->url, server.url("/hop5"));
            EXPECT_EQ(offered.size(), 5);
            // The check is given the complete URL of each target, including the last one.
            EXPECT_EQ(offered.last(), server.url("/hop5"));
        } else {
            EXPECT_EQ(urlErrorCode(outcome), URLError::Code::httpTooManyRedirects);
            EXPECT_EQ(server.requests().size(), 6);
        }
    }
}

TEST(HttpClient, ALookupFollowsAtMostFiftyRedirects) {
    // Fifty redirects are the limit for a lookup. With 50, the first request and 50 hops make 51
    // requests. With 51, the server also sees 51, because the last redirect is answered but /hop51
    // is never asked for.
    for (const int hops : {50, 51}) {
        SCOPED_TRACE(hops);
        ScriptedHttpServer server;
        for (int i = 1; i <= hops; ++i)
            server.enqueue(ScriptedAnswer::respond(302, {{"Location", QString("/hop%1").arg(i).toUtf8()}}));
        server.enqueue(ScriptedAnswer::respond(200, {}, "{}"));

        const auto outcome =
            waitForOutcome(HttpClient(HttpProfile::musicBrainzLookup()).send(get(server.url("/ws/2/x"))));

        if (hops == 50) {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(outcome.value->url, server.url("/hop50"));
            EXPECT_EQ(server.requests().size(), 51);
        } else {
            EXPECT_EQ(urlErrorCode(outcome), URLError::Code::httpTooManyRedirects);
            EXPECT_EQ(server.requests().size(), 51);
        }
    }
}

// Both limits end in the same timedOut code, so the times are chosen to let only one of them be
// the cause in each part.
TEST(HttpClient, TheIdleLimitEndsASilentExchangeAndTheTotalLimitASlowOne) {
    HttpProfile idleOnly = HttpProfile::releaseFeed();
    idleOnly.idleTimeout = 300ms;
    // Far longer than the pause between two portions, so that a test process held up under load still
    // sees data moving, and shorter than the whole answer.
    HttpProfile longIdle = HttpProfile::releaseFeed();
    longIdle.idleTimeout = 1000ms;
    // The pauses of 40 ms stay far below the idle limit of 300 ms, so only the total of 250 ms can
    // end this exchange.
    HttpProfile idleAndTotal = HttpProfile::catalogueService();
    idleAndTotal.idleTimeout = 300ms;
    idleAndTotal.totalTimeout = 250ms;
    const QByteArray body(300, 'x');
    // 300 bytes in portions of 10 make 30 portions, and at 40 ms each the answer takes about 1.2
    // s. That is longer than the 1000 ms idle limit and the 250 ms total, so a timer that data did
    // not restart would fire before the end.
    const auto slowAnswer = [&body] { return ScriptedAnswer::respond(200, {}, body).dripping(10, 40ms); };

    {
        ScriptedHttpServer server;
        server.enqueue(ScriptedAnswer::silence());
        // The server never answers, so no data arrives to restart the idle timer and it runs out
        // after 300 ms.
        const auto outcome = waitForOutcome(HttpClient(idleOnly).send(get(server.url())));
        EXPECT_EQ(urlErrorCode(outcome), URLError::Code::timedOut);
    }
    {
        // Data that keeps moving is no idle wait.
        ScriptedHttpServer server;
        server.enqueue(slowAnswer());
        const auto outcome = waitForOutcome(HttpClient(longIdle).send(get(server.url())));
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(outcome.value->body, body);
    }
    {
        ScriptedHttpServer server;
        server.enqueue(slowAnswer());
        const auto outcome = waitForOutcome(HttpClient(idleAndTotal).send(get(server.url())));
        EXPECT_EQ(urlErrorCode(outcome), URLError::Code::timedOut);
    }
}

TEST(HttpClient, TransportFailuresAreURLErrors) {
    const struct {
        const char* name;
        QList<ScriptedAnswer> answers;
        URLError::Code expected;
    } cases[] = {
        // Qt sends a GET again on a fresh connection before it gives up.
        {"closed before answering",
         {ScriptedAnswer::closeEarly(), ScriptedAnswer::closeEarly(), ScriptedAnswer::closeEarly()},
         URLError::Code::networkConnectionLost},
        {"closed part-way through the body",
         {ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b")},
         URLError::Code::networkConnectionLost},
    };
    // A port bound but not listening refuses connections and, unlike a port let go, cannot be taken by a
    // server of another test process meanwhile.
    QTcpSocket holder;
    // Port 0 lets the system pick a free port, which localPort tells only after the bind. The
    // socket must stay alive until the request has failed.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    const QUrl closedPort(QStringLiteral("http://127.0.0.1:%1/").arg(holder.localPort()));
    const auto refused = waitForOutcome(HttpClient(HttpProfile::catalogueService()).send(get(closedPort)));
    EXPECT_EQ(urlErrorCode(refused), URLError::Code::cannotConnectToHost);
}

// Qt sends a request once more by itself when its connection closes before the answer begins; a POST must
// reach the server once, whether it went on a fresh connection or on one kept alive from an earlier answer.
TEST(HttpClient, APostIsSentOnceWhenItsConnectionClosesBeforeTheAnswer) {
    for (const bool keptAlive : {false, true}) {
        SCOPED_TRACE(keptAlive ? "kept-alive connection" : "fresh connection");
        ScriptedHttpServer server;
        const HttpClient client(HttpProfile::catalogueService());
        HttpRequest request = get(server.url("/api/publish"), {{"Content-Type", "application/json"}});
        request.method = "POST";
        request.body = R"({"reports":[]})";
        // The first POST is answered in full and leaves its connection open. Checking that count
        // makes sure there is a connection to reuse; without it the second case could quietly
        // repeat the first.
        if (keptAlive) {
            server.enqueue(ScriptedAnswer::respond(200, {}, R"({"published":0})"));
            ASSERT_TRUE(waitForOutcome(client.send(request)).value);
            ASSERT_EQ(server.openConnections(), 1);
        }
        // Either 0 or 1, depending on whether the connection was prepared, so the check below
        // counts only the requests made from here on.
        const qsizetype before = server.requests().size();
        server.enqueue(ScriptedAnswer::closeEarly());

        const auto outcome = waitForOutcome(client.send(request));

        EXPECT_EQ(urlErrorCode(outcome), URLError::Code::networkConnectionLost);
        // A repeat might reach the server after the outcome is known, so it gets 100 ms to show up
        // before the requests are counted.
        QTest::qWait(100);
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().method, "POST");
        EXPECT_EQ(server.requests().last().body, R"({"reports":[]})");
    }
}

TEST(HttpClient, StoppingTheTokenAbortsTheReplyAndEndsWithCancellation) {
    ScriptedHttpServer server;
    server.enqueue(ScriptedAnswer::silence());
    std::stop_source source;
    std::optional<test::TaskOutcome<HttpResponse>> outcome;
    // The timer fires once the wait below runs the event loop. The stop is held back until the
    // server has the request; an earlier one would only test a token stopped before sending.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
        source.request_stop();
    });

    outcome = waitForOutcome(
        HttpClient(HttpProfile::musicBrainzLookup()).send(get(server.url()), source.get_token()));

    EXPECT_NE(outcome->errorAs<CancellationError>(), nullptr);
    // The server notices the closed connection a little later than the client, so this is polled
    // for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }, 5000))
        << "the aborted reply still holds its connection";
}

// With the stop requested before sending, the outcome must be a cancellation although no answer is
// queued. The short wait gives a request sent by mistake time to arrive.
TEST(HttpClient, AStoppedTokenSendsNothing) {
    ScriptedHttpServer server;
    std::stop_source source;
    source.request_stop();

    const auto outcome = waitForOutcome(
        HttpClient(HttpProfile::catalogueService()).send(get(server.url()), source.get_token()));

    EXPECT_NE(outcome.errorAs<CancellationError>(), nullptr);
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HttpClient, ABodyOverTheLimitFails) {
    // The limit is inclusive: a body of exactly 63999 bytes is delivered whole, and one byte more
    // fails with an error type of its own rather than a URLError.
    for (const qsizetype size : {63999, 64000}) {
        SCOPED_TRACE(size);
        ScriptedHttpServer server;
        server.enqueue(ScriptedAnswer::respond(200, {}, QByteArray(size, '{')));
        HttpRequest request = get(server.url("/tonwick/latest.json"));
        request.maximumBodySize = 63999;

        const auto outcome = waitForOutcome(HttpClient(HttpProfile::releaseFeed()).send(request));

        if (size == 63999) {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(outcome.value->body.size(), size);
        } else {
            EXPECT_NE(outcome.errorAs<HttpBodyTooLargeError>(), nullptr);
        }
    }
}

TEST(HttpClient, ADownloadGoesToItsSinkWithProgress) {
    ScriptedHttpServer server;
    const QByteArray archive(300, 'z');
    // This answer has a body of five bytes. If it were treated as part of the download, the sink
    // would start with "moved" and progress would report a total of 5.
    server.enqueue(ScriptedAnswer::respond(302, {{"Location", "/archive.zip"}}, "moved"));
    // Three portions of 100 bytes with a pause between them, so the data does not arrive all at
    // once.
    server.enqueue(ScriptedAnswer::respond(200, {}, archive).dripping(100, 20ms));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QList<std::pair<qint64, qint64>> progress;
    HttpRequest request = get(server.url("/download"));
    request.bodySink = &sink;
    request.onProgress = [&progress](qint64 received, qint64 total) { progress.append({received, total}); };

    const auto outcome = waitForOutcome(
        HttpClient(HttpProfile::releaseDownload([](const QUrl&) { return true; })).send(request));

    ASSERT_TRUE(outcome.value);
    // With a sink set, the bytes go there and the response's own body stays empty.
    EXPECT_TRUE(outcome.value->body.isEmpty());
    EXPECT_EQ(sink.data(), archive);
    ASSERT_FALSE(progress.isEmpty());
    // The last report must cover the whole body. How many reports come before it is left open,
    // since that depends on how the data is split up on its way.
    EXPECT_EQ(progress.last(), (std::pair<qint64, qint64>(300, 300)));
    for (const auto& [received, total] : progress)
        EXPECT_EQ(total, 300) << "progress of the redirect answer was reported";
}

// Without a Content-Length the body runs until the connection closes, so the close counts as a
// regular end and not as a lost connection. Until then the size is unknown and each report gives
// -1 as its total.
TEST(HttpClient, ProgressOfABodyWithoutALengthHasNoTotal) {
    ScriptedHttpServer server;
    server.enqueue(
        ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(300, 'z')));
    HttpRequest request = get(server.url("/download"));
    QList<qint64> totals;
    request.onProgress = [&totals](qint64, qint64 total) { totals.append(total); };
    const auto outcome = waitForOutcome(HttpClient(HttpProfile::releaseFeed()).send(request));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->body.size(), 300);
    ASSERT_FALSE(totals.isEmpty());
    // Compares with a list of the same length filled with -1, whatever the number of reports.
    EXPECT_EQ(totals, QList<qint64>(totals.size(), -1));
}

// Qt's client now and then repeats a request whose answer ended with its connection; the test server then
// answers the repeat alike without recording it, and still wants an answer of its own for any other request.
TEST(ScriptedHttpServer, ARepeatOfARequestAnsweredUpToTheCloseGetsTheSameAnswerUnrecorded) {
    ScriptedHttpServer server;
    const QByteArray answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end";
    server.enqueue(ScriptedAnswer::closeEarly(answer));
    server.enqueue(ScriptedAnswer::respond(200, {}, "other"));
    // Each round uses a client of its own and asks for /a again. The second round must get the
    // first answer, although the next one in the queue is "other".
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto outcome =
            waitForOutcome(HttpClient(HttpProfile::releaseFeed()).send(get(server.url("/a"))));
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(outcome.value->body, "until the end");
    }
    EXPECT_EQ(server.requests().size(), 1);
    // /b still receives "other", which shows that the repeat took nothing from the queue; the
    // record then holds one request for /a and one for /b.
    const auto other = waitForOutcome(HttpClient(HttpProfile::releaseFeed()).send(get(server.url("/b"))));
    ASSERT_TRUE(other.value);
    EXPECT_EQ(other.value->body, "other");
    EXPECT_EQ(server.requests().size(), 2);
}

} // namespace
} // namespace tonwick
