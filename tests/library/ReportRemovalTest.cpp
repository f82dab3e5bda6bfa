/*
 * Runs report removals against a loaded model and checks what each leaves behind: the report list,
 * the selection, the files on disk, the status and issue texts, and the handled stamps of a
 * watched folder. The usual path is to load reports, call queueRemoval, wait until the model is
 * idle and then compare; the work is asynchronous, so results hold only after that wait.
 * RipFolderRemoval adds a real folder and a symbolic link to it, because removing the report of a
 * watched track must also record that track's stamp in the state file.
 */
#include "library/ReportRemoval.h"
#include "support/ModelFixture.h"

#include "platform/files/LocalFileStatus.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tonwick {
namespace {

// Keeps the list's order, so a comparison with the result also checks that the surviving reports
// weren't reordered.
QStringList ids(const ReportList& reports) {
    QStringList result;
    for (const TonwickReport& report : reports)
        result << report.id;
    return result;
}

// Measurement times fall by one per report: r0 gets 1000, r1 999, r2 998. The list is thus newest
// first, and the tests expect the model to show the reports in this same order.
QList<TonwickReport> numberedReports(int count) {
    QList<TonwickReport> reports;
    for (int i = 0; i < count; ++i)
        reports << test::makeReport({.seed = QString("r%1").arg(i), .measuredAt = 1000.0 - i});
    return reports;
}

// Makes the report's file impossible to delete: a non-empty folder in its place.
void blockDeletion(const test::ModelFixture& t, const TonwickReport& report) {
    const QString path = t.reportFile(report);
    // The file has to go first, because mkpath can't create a folder where a file of that name
    // stands. The child folder keeps the obstacle from being removed as an empty folder.
    QFile::remove(path);
    QDir().mkpath(path + "/occupied");
}

TEST(ReportRemoval, UnknownIdentitiesQueueNothing) {
    test::ModelFixture t;
    t.load({test::makeReport({.seed = "a", .measuredAt = 1000})});
    QSignalSpy queued(t.model.get(), &TonwickModel::queuedRemovalIDsChanged);
    t.model->queueRemoval({"unknown"});
    EXPECT_EQ(queued.count(), 0);
    // Checked without waiting: a removal that starts sets its progress before queueRemoval
    // returns, as the next test shows, so no progress here means no unit was started.
    EXPECT_FALSE(t.model->progress());
    EXPECT_EQ(t.model->reports().size(), 1);
}

TEST(ReportRemoval, FailedDeletionKeepsThatReportAndNamesIt) {
    test::ModelFixture t;
    const auto reports = numberedReports(3);
    t.load(reports);
    TonwickModel& model = *t.model;
    blockDeletion(t, reports[1]);
    // One selected report will go and one will fail, so the selection must shrink to exactly the
    // one that stays.
    model.setSelection({reports[0].id, reports[1].id});

    model.queueRemoval({reports[0].id, reports[1].id, reports[2].id});
    EXPECT_EQ(model.progress()->action, "Removing local reports…");
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.status(), "2 local reports removed.");
    ASSERT_TRUE(model.issue());
    // Only the start is compared, since the reason for the failure follows the report's name.
    EXPECT_TRUE(model.issue()->startsWith("1 local report couldn’t be removed. r1: "))
        << model.issue()->toStdString();
    EXPECT_EQ(ids(model.reports()), QStringList{reports[1].id});
    EXPECT_EQ(model.selection(), QSet<QString>{reports[1].id});
    // A failed report isn't put back in the queue; removing it takes another request.
    EXPECT_TRUE(model.queuedRemovalIDs().isEmpty());
    EXPECT_FALSE(QFile::exists(t.reportFile(reports[0])));
    EXPECT_FALSE(QFile::exists(t.reportFile(reports[2])));
}

TEST(ReportRemoval, MissingFileCountsAsRemovedAndOtherReportsKeepTheirOrder) {
    test::ModelFixture t;
    const auto reports = numberedReports(4);
    t.load(reports);
    // The file disappears before the removal runs. Its absence is already the wanted result, so
    // the report counts as removed and raises no issue.
    ASSERT_TRUE(QFile::remove(t.reportFile(reports[2])));
    t.model->setSelection({reports[2].id});
    // Both spies are created after setSelection, so they count only the signals of the removal
    // itself.
    QSignalSpy reportsChanged(t.model.get(), &TonwickModel::reportsChanged);
    QSignalSpy selectionChanged(t.model.get(), &TonwickModel::selectionChanged);
    t.model->queueRemoval({reports[2].id, reports[0].id});
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    EXPECT_EQ(t.model->status(), "2 local reports removed.");
    EXPECT_FALSE(t.model->issue());
    EXPECT_EQ(ids(t.model->reports()), (QStringList{reports[1].id, reports[3].id}));
    EXPECT_TRUE(t.model->selection().isEmpty()); // no other report becomes selected
    // Two reports leave the list in a single update, so listeners are told once and not once per
    // report.
    EXPECT_EQ(reportsChanged.count(), 1);
    EXPECT_EQ(selectionChanged.count(), 1);
}

TEST(ReportRemoval, CancelledAfterTwoDeletionsRemovesTwoAndForgetsTheRest) {
    test::ModelFixture t;
    const auto reports = numberedReports(5);
    t.load(reports);
    TonwickModel& model = *t.model;
    QObject::connect(&model, &TonwickModel::progressChanged, [&] {
        // The action text without an ellipsis belongs to the stage that counts deletions; the text
        // queueRemoval sets first ends in one and doesn't match. Cancelling from within the signal
        // stops the work at exactly two finished deletions.
        if (model.progress() && model.progress()->action == "Removing local reports" &&
            model.progress()->finished == 2)
            model.work()->cancel();
    });
    // A QSet has no fixed order. That r2, r3 and r4 survive shows that deletion follows the
    // model's list and not the order of the queue.
    QSet<QString> all;
    for (const auto& report : reports)
        all.insert(report.id);
    model.queueRemoval(all);
    ASSERT_TRUE(test::waitUntilIdle(model));
    EXPECT_EQ(model.status(), "2 local reports removed.");
    EXPECT_FALSE(model.issue());
    EXPECT_EQ(ids(model.reports()), (QStringList{reports[2].id, reports[3].id, reports[4].id}));
    // A cancelled removal started by the user drops the rest of its queue, unlike the cancelled
    // silent pass in the next test.
    EXPECT_TRUE(model.queuedRemovalIDs().isEmpty());
    EXPECT_TRUE(QFile::exists(t.reportFile(reports[2])));
}

TEST(ReportRemoval, CancelledSilentPassQueuesTheRestAgain) {
    test::ModelFixture t;
    const auto reports = numberedReports(3);
    t.load(reports);
    TonwickModel& model = *t.model;
    // Keeps the model busy with a unit that sleeps until the test fires the sleeper. The removal
    // queued below therefore stays in the queue, and the test can run the silent pass itself.
    model.startWork("Analyzing files", TonwickModel::WorkKind::user, [&t](std::stop_token token) {
        return t.sleeper.sleeper()(std::chrono::milliseconds(1), token);
    });
    model.queueRemoval({reports[0].id, reports[2].id});
    std::stop_source stopped;
    // The token is stopped before the pass begins, so it must delete nothing and hand both
    // identities back to the queue.
    stopped.request_stop();
    const QSet<QString> removed =
        QCoro::waitFor(model.removal().removeQueuedReports(ReportRemoval::Mode::silent, stopped.get_token()));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(model.queuedRemovalIDs(), (QSet<QString>{reports[0].id, reports[2].id}));
    EXPECT_EQ(model.progress()->action, "Analyzing files"); // the silent pass leaves the unit's record alone
    EXPECT_EQ(model.status(), "");
    EXPECT_EQ(model.reports().size(), 3);

    // Not cancelled: the silent pass removes them and reports no status.
    const QSet<QString> second =
        QCoro::waitFor(model.removal().removeQueuedReports(ReportRemoval::Mode::silent, {}));
    EXPECT_EQ(second, (QSet<QString>{reports[0].id, reports[2].id}));
    EXPECT_EQ(model.status(), "");
    EXPECT_EQ(ids(model.reports()), QStringList{reports[1].id});
    // The unit must have reached its sleep before fireAll, which otherwise would have nothing to
    // end and would leave the model busy.
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    t.sleeper.fireAll();
    ASSERT_TRUE(test::waitUntilIdle(model));
}

// Sets up a folder with two files and a link to it from a separate folder, so a path through the
// link shares no prefix with the watched folder.
class RipFolderRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        rips = test::freshTestFolder("rips");
        QDir().mkpath(rips + "/Album");
        for (const char* name : {"Album/01.flac", "Album/02.flac"}) {
            QFile file(rips + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The content needn't be FLAC: these tests only list the files and read their status.
            file.write(QByteArray(100, 'x'));
        }
        link = test::freshTestFolder("links") + "/Rips";
        ASSERT_EQ(::symlink(rips.toUtf8(), link.toUtf8()), 0);
    }

    void loadWith(const QList<TonwickReport>& reports, RipFolderWatch watch) {
        // The state has to be on disk before load, where the model picks it up. The check at the
        // end makes sure it did, or later comparisons would start from the wrong watch.
        saveRipFolderWatch(watch, QUrl::fromLocalFile(t.stateFile()));
        t.load(reports);
        ASSERT_EQ(t.model->ripWatch(), watch);
    }

    TonwickReport trackReport(const QString& seed, const QString& path, double measuredAt) {
        TonwickReport report = test::makeReport({.seed = seed, .measuredAt = measuredAt});
        report.originalFile = QUrl::fromLocalFile(path);
        return report;
    }

    test::ModelFixture t;
    QString rips;
    QString link;
};

TEST_F(RipFolderRemoval, RemovedTracksAreRecordedAsHandledSoTheScanLeavesThemAlone) {
    // The report reaches its file through a link; the stamp is the one the analysis recorded.
    TonwickReport viaLink = trackReport("one", link + "/Album/01.flac", 500);
    viaLink.measurement.fileStamp = readFileStatus(rips + "/Album/01.flac").stamp;
    const TonwickReport outside = trackReport("outside", "/elsewhere/x.flac", 400);
    TonwickReport noFile = trackReport("nofile", "/", 300);
    // The path given above was only a filler; this report has no original file and so nothing to
    // record.
    noFile.originalFile.reset();
    loadWith({viaLink, outside, noFile}, RipFolderWatch{QUrl::fromLocalFile(rips), false, {}});

    t.model->queueRemoval({viaLink.id, outside.id, noFile.id});
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    EXPECT_EQ(t.model->status(), "3 local reports removed.");
    // The key is relative to the watched folder although the report's path went through the link.
    // The outside report and the one without a file are removed too, but add no entry.
    const QMap<QString, LocalFileStamp> expected{{"Album/01.flac", viaLink.measurement.fileStamp}};
    ASSERT_TRUE(t.model->ripWatch());
    EXPECT_EQ(t.model->ripWatch()->handled, expected);
    EXPECT_EQ(loadRipFolderWatch(QUrl::fromLocalFile(t.stateFile()))->handled, expected);

    // A scan sees the unchanged file with exactly the recorded stamp.
    const auto tracks = listRipTracks(QUrl::fromLocalFile(rips), BlockingAudioWork::Cancellation{});
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].relativePath, "Album/01.flac");
    // An equal stamp is what makes a scan treat the track as handled, so the listing and the saved
    // entry must agree exactly.
    EXPECT_EQ(tracks[0].stamp,
              loadRipFolderWatch(QUrl::fromLocalFile(t.stateFile()))->handled["Album/01.flac"]);
}

TEST_F(RipFolderRemoval, TheNewestReportOfAFileDecides) {
    TonwickReport older = trackReport("older", rips + "/Album/02.flac", 100);
    older.measurement.fileStamp = {1, Timestamp{1}};
    TonwickReport newer = trackReport("newer", rips + "/Album/02.flac", 200);
    newer.measurement.fileStamp = {2, Timestamp{2}};
    TonwickReport undated = trackReport("undated", rips + "/Album/02.flac", 0);
    // An undated report loses to a dated one. Of the stamps 1 at time 100, 2 at time 200 and 3
    // without a time, the recorded one must be 2.
    undated.measurement.measuredAt.reset();
    undated.measurement.fileStamp = {3, Timestamp{3}};
    // The trailing slash must not change the relative key, which stays "Album/02.flac".
    loadWith({older, undated, newer}, RipFolderWatch{QUrl::fromLocalFile(rips + "/"), false, {}});
    t.model->queueRemoval({older.id, newer.id, undated.id});
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    EXPECT_EQ(t.model->ripWatch()->handled,
              (QMap<QString, LocalFileStamp>{{"Album/02.flac", newer.measurement.fileStamp}}));
}

TEST_F(RipFolderRemoval, NothingNewToRecordWritesNothing) {
    const TonwickReport report = trackReport("one", rips + "/Album/01.flac", 500);
    const RipFolderWatch watch{
        QUrl::fromLocalFile(rips), true, {{"Album/01.flac", report.measurement.fileStamp}}};
    saveRipFolderWatch(RipFolderWatch{watch.folder, false, watch.handled},
                       QUrl::fromLocalFile(t.stateFile()));
    loadWith({report}, RipFolderWatch{watch.folder, false, watch.handled});
    // With the file gone, a write of the state would create it again, so its absence at the end
    // proves that nothing was written.
    ASSERT_TRUE(QFile::remove(t.stateFile()));
    QSignalSpy ripWatchChanged(t.model.get(), &TonwickModel::ripWatchChanged);
    t.model->queueRemoval({report.id});
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    EXPECT_EQ(t.model->status(), "1 local report removed.");
    EXPECT_FALSE(QFile::exists(t.stateFile()));
    EXPECT_EQ(ripWatchChanged.count(), 0);
}

TEST_F(RipFolderRemoval, StateFileThatCannotBeSavedStopsTheRemoval) {
    const TonwickReport report = trackReport("one", rips + "/Album/01.flac", 500);
    const RipFolderWatch watch{QUrl::fromLocalFile(rips), false, {}};
    loadWith({report, test::makeReport({.seed = "plain", .measuredAt = 100})}, watch);
    ASSERT_TRUE(QFile::remove(t.stateFile()));
    // A non-empty folder in place of the state file makes the save fail.
    QDir().mkpath(t.stateFile() + "/occupied");
    t.model->queueRemoval({report.id, test::makeReport({.seed = "plain", .measuredAt = 1000}).id});
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    ASSERT_TRUE(t.model->issue());
    EXPECT_TRUE(t.model->issue()->startsWith("Couldn’t remove the selected reports. "))
        << t.model->issue()->toStdString();
    EXPECT_GT(t.model->issue()->size(), QString("Couldn’t remove the selected reports. ").size());
    EXPECT_EQ(t.model->status(), "0 local reports removed.");
    // The state is saved before the first file is deleted, so a failed save leaves both reports,
    // even the one that has no track in the folder. In the opposite order a scan could take the
    // removed track for a new one.
    EXPECT_EQ(t.model->reports().size(), 2);
    EXPECT_TRUE(QFile::exists(t.reportFile(report)));
    EXPECT_EQ(t.model->ripWatch(), watch);
    EXPECT_TRUE(t.model->queuedRemovalIDs().isEmpty());
}

TEST(ReportRemoval, WithoutARipFolderTheStateFileIsNeverWritten) {
    test::ModelFixture t;
    const TonwickReport report = test::makeReport({.seed = "a", .measuredAt = 1000});
    t.load({report});
    t.model->queueRemoval({report.id});
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    EXPECT_EQ(t.model->status(), "1 local report removed.");
    // With no watched folder there is nothing to record, and the removal mustn't create a state
    // file for it.
    EXPECT_FALSE(QFile::exists(t.stateFile()));
    EXPECT_FALSE(t.model->ripWatch());
}

} // namespace
} // namespace tonwick
