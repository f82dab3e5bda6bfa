/*
 * Drives lookUpEditions() against a scripted HTTP server and a manual sleeper, covering the cache,
 * retries, cancellation and the size limit. A test queues answers in the order the requests will
 * arrive, then calls run(), which fires the lookup's waits until it ends, or start(), which leaves
 * it pending so the test can cancel in between. The outcome holds either editions or an error.
 * Server and sleeper keep their history through a test, so later lookups are checked by
 * differences or running totals.
 */
#include "cd/EditionLookup.h"

#include "EditionPrinters.h"
#include "cd/MusicBrainzStatusError.h"
#include "platform/http/HttpError.h"
#include "platform/http/HttpProfile.h"
#include "platform/work/Cancellation.h"
#include "support/ManualSleeper.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace tonwick {
namespace {

using std::chrono::milliseconds;
using test::ScriptedAnswer;

const QString discID = QStringLiteral("xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-");
const std::vector<qint64> threeTracks = {1, 2, 3};
const QString userAgent = QStringLiteral("Tonwick/9.8 (https://example.test/tonwick)");

// An answer with one release whose first medium is this disc with the given track positions.
QByteArray answerWithTracks(const std::vector<qint64>& positions, const char* title = "Album") {
    QByteArray tracks;
    for (const qint64 position : positions)
        tracks += (tracks.isEmpty() ? "" : ",") + QByteArray(R"({"position":)") +
                  QByteArray::number(position) + R"(,"title":"Song )" + QByteArray::number(position) + "\"}";
    return R"({"releases":[{"id":"8d3f6a1e-21a4-4c5e-9f6b-0a1b2c3d4e5f","title":")" + QByteArray(title) +
           R"(","artist-credit":[{"name":"Band"}],"media":[{"position":1,"discs":[{"id":")" +
           discID.toUtf8() + R"("}],"tracks":[)" + tracks + "]}]}]}\n";
}

// Built at start-up from discID and threeTracks, which must therefore stay above it: globals in
// one file like these are initialised from top to bottom.
const QByteArray matchingAnswer = answerWithTracks(threeTracks);
// The same disc ID but two tracks instead of three, so a lookup for threeTracks finds no edition
// in it.
const QByteArray otherDiscAnswer = answerWithTracks({1, 2});

ScriptedAnswer ok(const QByteArray& body) {
    return ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, body);
}

// A connection lost part-way through the body: a transport failure after exactly one request.
ScriptedAnswer dropped() {
    return ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
}

ScriptedAnswer busy(int status, std::optional<QByteArray> retryAfter = std::nullopt) {
    HttpHeaders headers;
    if (retryAfter)
        headers.append({"retry-after", *retryAfter});
    return ScriptedAnswer::respond(status, headers);
}

using Outcome = test::TaskOutcome<std::vector<AudioCDMetadata>>;

// The arguments of one lookup; the defaults are the application's call with the test's cache folder.
struct Options {
    // Qualified because the member hides the constant of the same name.
    std::optional<QString> discID = tonwick::discID;
    std::vector<qint64> trackNumbers = threeTracks;
    bool cached = true;
    LookupRetries::Seconds retryDelay{0};
    // An interactive lookup ends at once on a miss or a lost connection; an unattended one tries
    // again.
    bool interactive = true;
    BeforeLookupAttempt beforeAttempt = {};
};

class EditionLookupTest : public ::testing::Test {
protected:
    EditionLookupTest() {
        // One folder per test name, removed but not created, so its later existence shows that
        // something was cached.
        cacheFolder = test::testRoot() + "/" +
                      QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                      "/AudioCDMetadata";
        QDir(cacheFolder).removeRecursively();
    }

    std::shared_ptr<Outcome> start(Options options = {}) {
        // Shared because the lookup may still be running when start() returns, and fills the
        // outcome later.
        auto outcome = std::make_shared<Outcome>();
        std::optional<QUrl> cacheDirectory;
        if (options.cached)
            cacheDirectory = QUrl::fromLocalFile(cacheFolder + "/");
        test::settle(outcome, lookUpEditions({.discID = options.discID,
                                              .trackNumbers = options.trackNumbers,
                                              .cacheDirectory = cacheDirectory,
                                              .userAgent = userAgent,
                                              .retryDelay = options.retryDelay,
                                              .interactive = options.interactive,
                                              .beforeAttempt = options.beforeAttempt},
                                             stop.get_token(),
                                             {HttpClient(HttpProfile::musicBrainzLookup()),
                                              server.url("").toString(), sleeper.sleeper()}));
        return outcome;
    }

    // Runs the lookup to its end, firing every wait it asks for.
    Outcome run(Options options = {}) {
        auto outcome = start(std::move(options));
        // The wait runs the event loop, where the request and the coroutine make progress. Waits
        // are fired again and again because a new one can come up after an attempt; their length
        // is recorded but not spent.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            sleeper.fireAll();
            return outcome->done;
        })) << "the lookup did not end";
        return *outcome;
    }

    QString cacheFile() const { return cacheFolder + "/" + discID + ".json"; }

    void writeCacheEntry(const QByteArray& body, qint64 secondsAgo) {
        QDir().mkpath(cacheFolder);
        QFile file(cacheFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        // Written out first: a later flush would date the file now.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }

    // Reads the file itself and not through EditionCache, so the entry's age plays no part.
    std::optional<QByteArray> cachedBody() const {
        QFile file(cacheFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    test::ScriptedHttpServer server;
    test::ManualSleeper sleeper;
    std::stop_source stop;
    QString cacheFolder;
};

TEST_F(EditionLookupTest, AskedAtTheDiscIDPathWithOneUserAgent) {
    server.enqueue(ok(matchingAnswer));
    const Outcome outcome = run();
    ASSERT_EQ(outcome.value.value().size(), 1u);
    EXPECT_EQ(outcome.value->front().title, "Album");
    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/ws/2/discid/" + discID.toUtf8() +
                                  "?inc=recordings+artist-credits+release-groups+labels&fmt=json");
    EXPECT_EQ(request.headerValues("User-Agent"), QList<QByteArray>{userAgent.toUtf8()});
    EXPECT_EQ(cachedBody(), matchingAnswer);
    EXPECT_TRUE(sleeper.requested().empty());
}

TEST_F(EditionLookupTest, CacheEntriesByAgeAndMatch) {
    struct Case {
        const char* name;
        qint64 secondsAgo;
        std::vector<qint64> trackNumbers;
        std::optional<QByteArray> serverAnswer; // none: no request may be made
        std::size_t editions;
        QByteArray cachedAfterwards;
    };
    const QByteArray fresh = answerWithTracks(threeTracks, "Fresh");
    // A young entry saves the request if its tracks match. In the two cases with tracks 1 and 2
    // the entry holds three, so the server is asked; when its answer has three tracks as well, the
    // result is 0 editions without an error.
    const Case cases[] = {
        {"six days old", 6 * 86400, threeTracks, std::nullopt, 1, matchingAnswer},
        {"dated tomorrow", -86400, threeTracks, std::nullopt, 1, matchingAnswer},
        {"eight days old", 8 * 86400, threeTracks, fresh, 1, fresh},
        {"young, other tracks now, the answer matches", 3600, {1, 2}, otherDiscAnswer, 1, otherDiscAnswer},
        {"young, other tracks now, the answer doesn't", 3600, {1, 2}, matchingAnswer, 0, matchingAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeCacheEntry(matchingAnswer, c.secondsAgo);
        // The server records requests across the cases, so the difference is what this case sent.
        const int requestsBefore = server.requests().size();
        if (c.serverAnswer)
            server.enqueue(ok(*c.serverAnswer));
        const Outcome outcome = run({.trackNumbers = c.trackNumbers});
        EXPECT_EQ(server.requests().size() - requestsBefore, c.serverAnswer ? 1 : 0);
        EXPECT_EQ(cachedBody(), c.cachedAfterwards);
        ASSERT_TRUE(outcome.value) << "failed";
        EXPECT_EQ(outcome.value->size(), c.editions);
    }
}

TEST_F(EditionLookupTest, AYoungMatchingEntryAnswersEvenACancelledCaller) {
    writeCacheEntry(matchingAnswer, 60);
    // A stop source can't be reset, so both lookups below run with an already cancelled token.
    stop.request_stop();
    const Outcome outcome = run();
    EXPECT_EQ(outcome.value.value().size(), 1u);

    // This entry has two tracks and does not match, so the lookup would have to ask the server;
    // the cancellation is noticed before that.
    writeCacheEntry(otherDiscAnswer, 60);
    const Outcome unmatched = run();
    EXPECT_NE(unmatched.errorAs<CancellationError>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EditionLookupTest, UselessAnswersGiveNoEditionsAtOnceAndAreNotCached) {
    // In turn: an unknown disc, a release with other tracks, a release without a valid ID and a
    // body that isn't JSON. For an interactive lookup each ends as an empty list, not an error,
    // after a single request.
    const ScriptedAnswer answers[] = {
        ScriptedAnswer::respond(404),
        ok(otherDiscAnswer),
        ok("{\"releases\": [{\"id\": \"not a uuid\"}]}"),
        ok("<html>busy</html>"),
    };
    for (const ScriptedAnswer& answer : answers) {
        server.enqueue(answer);
        const Outcome outcome = run();
        EXPECT_EQ(outcome.value, std::vector<AudioCDMetadata>{}) << answer.bytes.toStdString();
    }
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(sleeper.requested().empty());
    EXPECT_FALSE(QDir(cacheFolder).exists());
}

TEST_F(EditionLookupTest, BusyAnswersWaitAsTheServiceAsksWithinLimits) {
    struct Case {
        std::optional<QByteArray> retryAfter;
        std::optional<milliseconds> wait; // none: fails at once
    };
    // Values of 3 and 12 are taken as given, and 1 is raised to the 2 seconds that also apply
    // without a header. 20 is longer than the lookup will wait, so it fails at once, as do -1 and
    // nan. A date does not set the wait and counts like a missing header.
    const Case cases[] = {
        {"3", milliseconds(3000)},
        {"1", milliseconds(2000)},
        {"12", milliseconds(12000)},
        {"20", std::nullopt},
        {"-1", std::nullopt},
        {"nan", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", milliseconds(2000)},
        {std::nullopt, milliseconds(2000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retryAfter.value_or("no header").toStdString());
        const int requestsBefore = server.requests().size();
        const std::size_t sleepsBefore = sleeper.requested().size();
        server.enqueue(busy(503, c.retryAfter));
        // The failing cases send one request, so a second answer would stay queued and be served
        // to the next case.
        if (c.wait)
            server.enqueue(ok(matchingAnswer));
        // Without the cache, since a stored answer from one case would satisfy the next without a
        // request.
        const Outcome outcome = run({.cached = false});
        const std::vector<milliseconds> waits(sleeper.requested().begin() + sleepsBefore,
                                              sleeper.requested().end());
        if (c.wait) {
            EXPECT_EQ(waits, std::vector{*c.wait});
            EXPECT_EQ(outcome.value.value().size(), 1u);
            EXPECT_EQ(server.requests().size() - requestsBefore, 2);
        } else {
            EXPECT_TRUE(waits.empty());
            const auto* error = outcome.errorAs<MusicBrainzStatusError>();
            ASSERT_NE(error, nullptr);
            EXPECT_STREQ(MusicBrainzStatusError::domain, "MusicBrainz");
            EXPECT_EQ(error->code(), 503);
            EXPECT_EQ(server.requests().size() - requestsBefore, 1);
        }
    }
}

TEST_F(EditionLookupTest, TheThirdBusyAnswerFailsWithItsStatus) {
    for (int i = 0; i < 3; ++i)
        server.enqueue(busy(429));
    std::vector<int> attempts;
    // Called ahead of each of the three requests, the first included, with numbers from 1.
    const Outcome outcome = run({.beforeAttempt = [&](int attempt) -> QCoro::Task<> {
        attempts.push_back(attempt);
        co_return;
    }});
    EXPECT_EQ(server.requests().size(), 3);
    // Without a header the wait doubles, 2 then 4 seconds. The third answer is followed by no
    // wait, as no attempt is left.
    EXPECT_EQ(sleeper.requested(), (std::vector{milliseconds(2000), milliseconds(4000)}));
    EXPECT_EQ(attempts, (std::vector{1, 2, 3}));
    const auto* error = outcome.errorAs<MusicBrainzStatusError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), 429);
    EXPECT_FALSE(QDir(cacheFolder).exists());
}

TEST_F(EditionLookupTest, OtherStatusesAndTransportFailuresFailAtOnce) {
    // Qt ends several of these answers with an error of its own; each is still the service's answer.
    const int statuses[] = {400, 403, 405, 418, 499, 500, 501, 599};
    for (const int code : statuses) {
        // The Retry-After value must not lead to a retry here: unlike 429 and 503, these statuses
        // fail on the first request.
        server.enqueue(busy(code, "1"));
        const Outcome status = run();
        ASSERT_NE(status.errorAs<MusicBrainzStatusError>(), nullptr) << code;
        EXPECT_EQ(status.errorAs<MusicBrainzStatusError>()->code(), code);
    }

    server.enqueue(dropped());
    const Outcome transport = run();
    ASSERT_NE(transport.errorAs<URLError>(), nullptr);
    EXPECT_EQ(transport.errorAs<URLError>()->code(), URLError::Code::networkConnectionLost);

    EXPECT_EQ(server.requests().size(), static_cast<qsizetype>(std::size(statuses)) + 1);
    EXPECT_TRUE(sleeper.requested().empty());
}

TEST_F(EditionLookupTest, AnAnswerOverEightMebibytesFailsAndIsNotCached) {
    const qsizetype limit = 8 * 1024 * 1024;
    // JSON allows white space after the value, so both answers hold the matching edition.
    const QByteArray fits = matchingAnswer + QByteArray(limit - matchingAnswer.size(), ' ');
    // One byte over the limit of 8388608; the same body without the extra space is exactly at the
    // limit and passes below.
    server.enqueue(ok(fits + ' '));
    const Outcome tooLarge = run();
    EXPECT_NE(tooLarge.errorAs<HttpBodyTooLargeError>(), nullptr);
    EXPECT_FALSE(QDir(cacheFolder).exists());

    server.enqueue(ok(fits));
    const Outcome largest = run();
    ASSERT_TRUE(largest.value);
    EXPECT_EQ(largest.value->size(), 1u);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(EditionLookupTest, CancellingDuringAWaitEndsWithoutAnotherRequest) {
    server.enqueue(busy(503));
    // start() and not run(), as run() would fire the wait and let the second attempt go ahead.
    const auto outcome = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeper.pendingCount() == 1; }));
    // The wait is still pending and the test does not fire it, so the cancellation itself has to
    // end it.
    stop.request_stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }));
    EXPECT_NE(outcome->errorAs<CancellationError>(), nullptr);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(EditionLookupTest, CancellingBeforeAnAttemptSendsNothing) {
    const Outcome outcome = run({.beforeAttempt = [&](int) -> QCoro::Task<> {
        // The request comes after this callback, so the token has to be checked between the two.
        stop.request_stop();
        co_return;
    }});
    EXPECT_NE(outcome.errorAs<CancellationError>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EditionLookupTest, CancellingDuringTheRequestCachesNothing) {
    // The server takes the request and sends no answer, which holds the lookup in mid-request
    // until the cancel.
    server.enqueue(ScriptedAnswer::silence());
    const auto outcome = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }));
    stop.request_stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }));
    EXPECT_NE(outcome->errorAs<CancellationError>(), nullptr);
    EXPECT_FALSE(QDir(cacheFolder).exists());
}

TEST_F(EditionLookupTest, UnattendedLookupsRetryMissesAndTransientFailures) {
    // Three misses use up the three attempts, with two waits between them. The result is then an
    // empty list, as for an interactive miss.
    server.enqueue(ok(otherDiscAnswer));
    server.enqueue(ScriptedAnswer::respond(404));
    server.enqueue(ok(otherDiscAnswer));
    const Outcome missing = run({.retryDelay = LookupRetries::Seconds(0.5), .interactive = false});
    EXPECT_EQ(missing.value, std::vector<AudioCDMetadata>{});
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(sleeper.requested(), (std::vector{milliseconds(500), milliseconds(500)}));

    server.enqueue(dropped());
    // 0.1 seconds is shorter than the lookup's own delay, and the wait stays at 500 ms.
    server.enqueue(busy(503, "0.1"));
    server.enqueue(ok(matchingAnswer));
    const Outcome recovered = run({.retryDelay = LookupRetries::Seconds(0.5), .interactive = false});
    EXPECT_EQ(recovered.value.value().size(), 1u);
    EXPECT_EQ(server.requests().size(), 6);
    // Two waits from the first lookup and two from this one.
    EXPECT_EQ(sleeper.requested(), std::vector<milliseconds>(4, milliseconds(500)));
    EXPECT_EQ(cachedBody(), matchingAnswer);

    for (int i = 0; i < 3; ++i)
        server.enqueue(dropped());
    // The lookup before stored its answer, so the cache is switched off; otherwise that entry
    // would answer and no attempt would be made.
    const Outcome failing =
        run({.cached = false, .retryDelay = LookupRetries::Seconds(0.5), .interactive = false});
    EXPECT_NE(failing.errorAs<URLError>(), nullptr);
    EXPECT_EQ(server.requests().size(), 9);
}

TEST_F(EditionLookupTest, NoDiscIDOrAMalformedOneAsksNothing) {
    // The second would climb out of the cache folder if used as a file name, and the third has 29
    // characters instead of 28. Both are turned down before the ID reaches a file or a request.
    const std::optional<QString> discIDs[] = {std::nullopt, QString("../../../x"), discID.toLower() + "x"};
    for (const auto& id : discIDs) {
        const Outcome outcome = run({.discID = id});
        EXPECT_EQ(outcome.value, std::vector<AudioCDMetadata>{});
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QDir(cacheFolder).exists());
}

TEST_F(EditionLookupTest, WithoutACacheFolderEveryLookupAsks) {
    // Two answers are queued because the first must not be remembered for the second lookup.
    server.enqueue(ok(matchingAnswer));
    server.enqueue(ok(matchingAnswer));
    EXPECT_EQ(run({.cached = false}).value.value().size(), 1u);
    EXPECT_EQ(run({.cached = false}).value.value().size(), 1u);
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(QDir(cacheFolder).exists());
}

} // namespace
} // namespace tonwick
