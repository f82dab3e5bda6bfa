/*
 * Publishes reports from a model to a scripted test server and checks the requests, the progress,
 * the final texts and the stored reports. A run sends its reports in windows of at most twenty;
 * when the receipt confirms the size of a window, each of its reports is saved with its public
 * identifier before the next window goes out. A test enqueues the server's answers beforehand, in
 * the order of the requests it expects. The failure tests break one of these stages and check
 * which reports still count as published.
 */
#include "PublishingTestSupport.h"
#include "RunsFixtures.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace tonwick {
namespace {

using test::publicIDOf;
using test::PublishingTest;
using test::QueueHold;
using test::receipt;
using test::ScriptedAnswer;
using test::sentPublicIDs;
using test::waitUntil;
using test::waitUntilIdle;

using PublishingRun = PublishingTest;

TEST_F(PublishingRun, SendsTheReadyReportsInWindowsOfTwentyAndRecordsTheirIdentifiers) {
    QList<TonwickReport> reports = test::readyReports(45);
    // Flags every other report, 23 of 45, so the run is seen both to clear the flag and to cope
    // without it.
    for (int i = 0; i < reports.size(); i += 2)
        reports[i].awaitingAutomaticPublication = true;
    library.load(reports);
    TonwickModel& model = *library.model;
    // Taken before the run, because published reports leave this list.
    QStringList order;
    for (const TonwickReport& report : model.publishableReports())
        order << publicIDOf(report);
    // One receipt for each window, 45 = 20 + 20 + 5. Each count must match its window, or the run
    // ends with an issue.
    for (const qint64 count : {20, 20, 5})
        server.enqueue(receipt(count));

    std::vector<TonwickModel::Progress> seen;
    QObject::connect(&model, &TonwickModel::progressChanged, [&] {
        if (model.progress())
            seen.push_back(*model.progress());
    });
    publishManually();
    ASSERT_TRUE(waitUntilIdle(model));

    EXPECT_EQ(model.status(), "45 reports published to Tonwick.");
    EXPECT_EQ(model.issue(), std::nullopt);
    EXPECT_EQ(requestSizes(), (QStringList{"20", "20", "5"}));
    QStringList sent;
    // Joined across the windows, so the comparison covers the order within and between them, and
    // shows that no report is left out or sent twice.
    for (const test::RecordedRequest& request : server.requests())
        sent << sentPublicIDs(request);
    EXPECT_EQ(sent, order);
    for (const TonwickReport& stored : library.storedReports()) {
        EXPECT_EQ(stored.publicID, publicIDOf(stored));
        EXPECT_EQ(stored.awaitingAutomaticPublication, std::nullopt);
        EXPECT_EQ(library.listed(stored.id), stored);
    }
    EXPECT_TRUE(model.publishableReports().isEmpty());

    // The run's own record replaces the unit's, then counts each saved report.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], (TonwickModel::Progress{"Publishing to Tonwick…", "", 0, 0, 0}));
    EXPECT_EQ(seen[1], (TonwickModel::Progress{"Publishing to Tonwick", "", 0, 45, 0}));
    std::vector<qint64> finished;
    // After the two opening records there is exactly one for each saved report, counting from 1 to
    // 45 without gaps or repeats.
    for (size_t i = 2; i < seen.size(); ++i)
        finished.push_back(seen[i].finished);
    std::vector<qint64> expected;
    for (qint64 count = 1; count <= 45; ++count)
        expected.push_back(count);
    EXPECT_EQ(finished, expected);
}

TEST_F(PublishingRun, ReportsWithoutAPayloadAreSkippedWithoutAWord) {
    TonwickReport incomplete = test::makeReport({.seed = "incomplete"});
    // Without a spectrum no payload can be made for this report. The flag is set so that the
    // comparison at the end can show that the skipped report is left wholly unchanged.
    incomplete.measurement.spectrum.reset();
    incomplete.awaitingAutomaticPublication = true;
    const TonwickReport first = test::makeReport({.seed = "first"});
    const TonwickReport second = test::makeReport({.seed = "second"});
    struct Case {
        QList<TonwickReport> given;
        QStringList sent;
        QString status;
    };
    const Case cases[] = {
        {{first}, {publicIDOf(first)}, "1 report published to Tonwick."},
        {{first, incomplete, second},
         {publicIDOf(first), publicIDOf(second)},
         "2 reports published to Tonwick."},
        {{incomplete}, {}, "0 reports published to Tonwick."},
    };
    for (const Case& c : cases) {
        // Each case has a new model, but the server is shared and its requests add up; the count
        // taken beforehand separates this case's request from earlier ones.
        test::ModelFixture fixture(library.connection);
        fixture.load({first, second, incomplete});
        TonwickModel& model = *fixture.model;
        const qsizetype before = server.requests().size();
        if (!c.sent.isEmpty())
            server.enqueue(receipt(c.sent.size()));
        // Starts at -1 so that a run that never announces its total isn't mistaken for one with a
        // total of 0.
        qint64 total = -1;
        QObject::connect(&model, &TonwickModel::progressChanged, [&] {
            if (model.progress() && model.progress()->action == "Publishing to Tonwick")
                total = model.progress()->total;
        });
        // Hands the list straight to publishReports() so that the incomplete report really reaches
        // it. The list is captured by value.
        model.startWork("Publishing to Tonwick…", TonwickModel::WorkKind::user,
                        [&model, given = c.given](std::stop_token token) {
                            return model.publishReports(given, test::publishingKey, std::move(token));
                        });
        ASSERT_TRUE(waitUntilIdle(model));
        EXPECT_EQ(model.status(), c.status);
        EXPECT_EQ(total, c.sent.size());
        // With nothing to send there is no request at all, not an empty one.
        ASSERT_EQ(server.requests().size(), before + (c.sent.isEmpty() ? 0 : 1));
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(sentPublicIDs(server.requests().back()), c.sent);
        }
        EXPECT_EQ(fixture.storedReport(incomplete.id), incomplete);
    }
}

TEST_F(PublishingRun, ReportsQueuedForRemovalDuringARunAreLeftOutOfLaterWindows) {
    struct Case {
        std::vector<int> queued; // positions in the run, all in its second window
        QStringList sizes;
    };
    // Of 25 reports, 5 fall into the second window. Queuing two of them leaves a window of 3;
    // queuing all five leaves no second request.
    const Case cases[] = {
        {{20, 21}, {"20", "3"}},
        {{20, 21, 22, 23, 24}, {"20"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        test::ModelFixture fixture(library.connection);
        // The prefix differs in each round, so the rounds don't share their reports.
        fixture.load(test::readyReports(25, QStringLiteral("round%1-").arg(round++)));
        TonwickModel& model = *fixture.model;
        const QList<TonwickReport> order = model.publishableReports();
        const qsizetype before = server.requests().size();
        server.enqueue(receipt(20));
        // In the second case this is a receipt for 0 that no request fetches, so that case has to
        // stay last.
        server.enqueue(receipt(25 - 20 - static_cast<qint64>(c.queued.size())));
        QSet<QString> queued;
        QSet<QString> queuedPublicIDs;
        for (const int position : c.queued) {
            queued.insert(order[position].id);
            queuedPublicIDs.insert(publicIDOf(order[position]));
        }
        {
            // The first window's saves wait until the removal is queued.
            QueueHold hold(reportFilesQueue());
            model.startWork("Publishing to Tonwick…", TonwickModel::WorkKind::user,
                            [&model, reports = model.publishableReports()](std::stop_token token) {
                                return model.publishReports(reports, test::publishingKey, std::move(token));
                            });
            // The request shows that the first window has been sent. The second can't follow while
            // the saves are held, so the removal is queued between the two.
            ASSERT_TRUE(waitUntil([&] { return server.requests().size() == before + 1; }));
            model.queueRemoval(queued);
        }
        // Both conditions are needed: the model may be idle for a moment while queued removals
        // still have to be carried out.
        ASSERT_TRUE(waitUntil([&] { return !model.isBusy() && model.queuedRemovalIDs().isEmpty(); }));

        QStringList sizes;
        for (qsizetype i = before; i < server.requests().size(); ++i)
            sizes << QString::number(sentPublicIDs(server.requests()[i]).size());
        EXPECT_EQ(sizes, c.sizes);
        // Starts at the second window, since the first went out before the removal was queued.
        for (qsizetype i = before + 1; i < server.requests().size(); ++i) {
            for (const QString& id : sentPublicIDs(server.requests()[i]))
                EXPECT_FALSE(queuedPublicIDs.contains(id));
        }
        EXPECT_EQ(fixture.storedReports().size(), 25 - static_cast<qsizetype>(c.queued.size()));
        for (const TonwickReport& stored : fixture.storedReports())
            EXPECT_EQ(stored.publicID, publicIDOf(stored));
    }
}

TEST_F(PublishingRun, AFailingWindowEndsTheManualRunAndLeavesTheEarlierWindowsPublished) {
    struct Case {
        ScriptedAnswer answer;
        QString issue;
    };
    // In each case the answer to the second window is the one that fails. The fourth is a success
    // by its status but confirms 4 reports where 5 were sent; the fifth promises 40 bytes and
    // closes the connection after one.
    const Case cases[] = {
        {ScriptedAnswer::respond(422),
         "Tonwick found inconsistent measurements in this batch. The reports are still saved on this "
         "computer."},
        {ScriptedAnswer::respond(401), "Tonwick rejected the publishing key."},
        {ScriptedAnswer::respond(429),
         "Tonwick received too many requests. Wait a minute before publishing again."},
        {ScriptedAnswer::respond(200, {}, R"({"published": 4})"),
         "Tonwick didn’t accept the entire batch. You can try it again."},
        {ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{"),
         "The network connection was lost"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.issue.toStdString());
        test::ModelFixture fixture(library.connection);
        fixture.load(test::readyReports(25, QStringLiteral("round%1-").arg(round++)));
        TonwickModel& model = *fixture.model;
        server.enqueue(receipt(20));
        server.enqueue(c.answer);
        model.startWork("Publishing to Tonwick…", TonwickModel::WorkKind::user,
                        [&model, reports = model.publishableReports()](std::stop_token token) {
                            return model.publishReports(reports, test::publishingKey, std::move(token));
                        });
        ASSERT_TRUE(waitUntilIdle(model));

        ASSERT_TRUE(model.issue());
        // Only the beginning is compared, as the last case lists just the first words of its
        // message.
        EXPECT_TRUE(model.issue()->startsWith(c.issue)) << model.issue()->toStdString();
        EXPECT_EQ(model.status(), "");
        // The run was started by hand, so its failure must not appear as an issue of automatic
        // publishing.
        EXPECT_EQ(model.automaticPublishingIssue(), std::nullopt);
        // The failed window stays publishable as a whole: 25 - 20 = 5.
        EXPECT_EQ(model.publishableReports().size(), 5);
        qsizetype published = 0;
        for (const TonwickReport& stored : fixture.storedReports())
            published += stored.publicID ? 1 : 0;
        EXPECT_EQ(published, 20);
        // No pause was asked for, so the run ended without waiting for another attempt, even after
        // the 429.
        EXPECT_TRUE(fixture.sleeper.requested().empty());
    }
}

// Once the server has accepted a window, its reports are public. Stopping between the saves would
// leave some of them without their identifier, so the cancellation takes effect only after the
// twentieth save.
TEST_F(PublishingRun, CancellingDuringTheSavesOfAnAcceptedWindowStillSavesThemAllAndSendsNoMore) {
    library.load(test::readyReports(25));
    TonwickModel& model = *library.model;
    server.enqueue(receipt(20));
    // Cancelled as soon as the first report of the accepted window is saved.
    QObject::connect(&model, &TonwickModel::progressChanged, [&] {
        // The work is checked as well, since cancel() is called through that pointer.
        if (model.progress() && model.progress()->finished == 1 && model.work())
            model.work()->cancel();
    });
    publishManually();
    ASSERT_TRUE(waitUntilIdle(model));

    EXPECT_EQ(model.status(), "Canceled.");
    EXPECT_EQ(model.issue(), std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);
    qsizetype published = 0;
    for (const TonwickReport& stored : library.storedReports()) {
        if (stored.publicID) {
            EXPECT_EQ(stored.publicID, publicIDOf(stored));
            EXPECT_EQ(library.listed(stored.id), stored);
            ++published;
        }
    }
    // The whole accepted window and nothing from the second, although only one report had been
    // saved when the run was cancelled.
    EXPECT_EQ(published, 20);
    EXPECT_EQ(model.publishableReports().size(), 5);
}

TEST_F(PublishingRun, AFailedSaveOfAnAcceptedWindowSavesTheOthersThenEndsTheRun) {
    library.load(test::readyReports(25));
    TonwickModel& model = *library.model;
    const QStringList window = publishableIDs().mid(0, 20);
    // The second of the window, so there are saves both before and after the failing one.
    const QString blocked = window[1];
    // A folder in the report file's place makes its save fail.
    ASSERT_TRUE(QFile::remove(library.reportFile(blocked)));
    // The name had to be freed first, because mkdir fails where a file exists.
    ASSERT_TRUE(QDir().mkdir(library.reportFile(blocked)));
    server.enqueue(receipt(20));
    publishManually();
    ASSERT_TRUE(waitUntilIdle(model));

    ASSERT_TRUE(model.issue());
    EXPECT_FALSE(model.issue()->isEmpty());
    EXPECT_EQ(model.status(), "");
    // The remaining five reports are not sent after a failed save.
    EXPECT_EQ(server.requests().size(), 1);
    for (const QString& id : window) {
        SCOPED_TRACE(id.toStdString());
        if (id == blocked) {
            // The list follows the disk: a report whose save failed doesn't get the identifier in
            // the model either. Its file can't be read back, so the checks below are skipped.
            EXPECT_EQ(library.listed(id)->publicID, std::nullopt);
            continue;
        }
        const TonwickReport stored = library.storedReport(id);
        EXPECT_EQ(stored.publicID, publicIDOf(stored));
        EXPECT_EQ(library.listed(id), stored);
    }
    QDir().rmdir(library.reportFile(blocked));
}

} // namespace
} // namespace tonwick
