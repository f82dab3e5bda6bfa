/*
 * Checks how an edit of a report's details moves through the model. saveTrackDetails answers at
 * once with unchanged, busy or started, and the write itself runs afterwards. The tests therefore
 * wait until the model is idle before they look at the report list, the status, the issue and the
 * file on disk. An answer of started promises no success: a write that fails shows up later as the
 * model's issue.
 */
#include "platform/json/JsonCoding.h"
#include "support/ModelFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

using SaveOutcome = TonwickModel::SaveOutcome;

// ASSERT can't be used in a function that returns a value. A failed open is recorded as a test
// failure, and the code goes on to parse empty text.
TonwickReport readReportFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return TonwickReport::fromJson(json::Json::parse(file.readAll().toStdString()));
}

TEST(TonwickModelEditing, UnchangedDetailsStartNothing) {
    test::ModelFixture t;
    const TonwickReport report = test::makeReport({.seed = "a", .measuredAt = 1000});
    t.load({report});
    TonwickModel& model = *t.model;
    // An issue set beforehand shows that a save without changes leaves even the old message in
    // place, besides starting no work.
    model.setIssue(QString("kept"));
    QSignalSpy progress(&model, &TonwickModel::progressChanged);
    EXPECT_EQ(model.saveTrackDetails(report, report.metadata), SaveOutcome::unchanged);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(model.issue(), QString("kept"));
}

TEST(TonwickModelEditing, EditingAPublishedReportClearsOnlyItsPublicIdentifier) {
    test::ModelFixture t;
    TonwickReport report = test::makeReport({.seed = "a", .measuredAt = 2000});
    // The report gets values in fields next to the identifier, so that the comparison further down
    // would notice if the edit reset any of them as well.
    report.publicID = QString(64, 'f');
    report.isPrivate = false;
    report.albumArtist = QString("Album Artist");
    report.awaitingAutomaticPublication = true;
    report.metadata.catalogNumbers = {"CAT-1", "CAT-2"};
    const TonwickReport other = test::makeReport({.seed = "b", .measuredAt = 1000});
    t.load({report, other});
    TonwickModel& model = *t.model;

    PublishedInspection::Metadata edited = report.metadata;
    edited.catalogNumbers = {"CAT-2", "CAT-1"}; // only the order differs: still a change
    EXPECT_EQ(model.saveTrackDetails(report, edited), SaveOutcome::started);
    // Read before any waiting: the progress is already set when saveTrackDetails returns, so the
    // model counts as busy from that moment.
    EXPECT_EQ(model.progress(), (TonwickModel::Progress{"Saving details…", "", 0, 0, 0}));
    ASSERT_TRUE(test::waitUntilIdle(model));

    // The expected report differs from the original in two places, the metadata and the cleared
    // publicID. Album artist, privacy and the pending automatic publication must survive the edit.
    TonwickReport expected = report;
    expected.metadata = edited;
    expected.publicID.reset();
    EXPECT_EQ(model.status(), "Track details saved.");
    EXPECT_FALSE(model.issue());
    ASSERT_EQ(model.reports().size(), 2);
    EXPECT_EQ(model.reports()[0], expected);
    EXPECT_EQ(model.reports()[1], other);
    // The list and the file must agree, or the next load would bring back other details than those
    // shown.
    EXPECT_EQ(readReportFile(t.reportFile(report)), expected);
}

TEST(TonwickModelEditing, TheReportPassedInIsSavedEvenWhenTheListedCopyDiffers) {
    test::ModelFixture t;
    const TonwickReport listed = test::makeReport({.seed = "a", .measuredAt = 2000});
    const TonwickReport first = test::makeReport({.seed = "first", .measuredAt = 3000});
    t.load({listed, first});
    // The copy differs from the listed report in a field that isn't part of the metadata. The
    // saved result has to combine this copy with the metadata passed as the second argument.
    TonwickReport sheetCopy = listed;
    sheetCopy.albumArtist = QString("From the sheet");
    PublishedInspection::Metadata edited = listed.metadata;
    edited.title = "New title";
    edited.year.reset();

    ASSERT_EQ(t.model->saveTrackDetails(sheetCopy, edited), SaveOutcome::started);
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    ASSERT_EQ(t.model->reports().size(), 2);
    EXPECT_EQ(t.model->reports()[0].id, first.id); // replaced in place
    EXPECT_EQ(t.model->reports()[1].albumArtist, QString("From the sheet"));
    EXPECT_EQ(t.model->reports()[1].metadata, edited);
}

TEST(TonwickModelEditing, AReportNoLongerListedGoesToTheFront) {
    test::ModelFixture t;
    const TonwickReport listed = test::makeReport({.seed = "listed", .measuredAt = 1000});
    t.load({listed});
    // This report has an id that was never loaded, as if it had left the list while its details
    // were being edited.
    const TonwickReport gone = test::makeReport({.seed = "gone", .measuredAt = 1000});
    PublishedInspection::Metadata edited = gone.metadata;
    edited.artist = "Someone";
    ASSERT_EQ(t.model->saveTrackDetails(gone, edited), SaveOutcome::started);
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    ASSERT_EQ(t.model->reports().size(), 2);
    EXPECT_EQ(t.model->reports()[0].id, gone.id);
    // The report put at the front doesn't take over the selection, which stays on the one chosen
    // by the load.
    EXPECT_EQ(t.model->selection(), QSet<QString>{listed.id});
}

TEST(TonwickModelEditing, EditsWhileBusyAreRefusedNotDropped) {
    test::ModelFixture t;
    const TonwickReport report = test::makeReport({.seed = "a", .measuredAt = 1000});
    PublishedInspection::Metadata edited = report.metadata;
    edited.title = "Edited";
    // Loading counts as busy.
    t.storage.save(report);
    // The task is kept and not awaited yet, so the next call meets a load that is still under way.
    auto load = t.model->load();
    EXPECT_EQ(t.model->saveTrackDetails(report, edited), SaveOutcome::busy);
    QCoro::waitFor(std::move(load));

    // This work lasts until the test releases its sleep, which keeps the model busy for as long as
    // the check needs.
    t.model->startWork(
        "Checking new FLAC tracks…", TonwickModel::WorkKind::user,
        [&t](std::stop_token token) { return t.sleeper.sleeper()(std::chrono::milliseconds(1), token); });
    EXPECT_EQ(t.model->saveTrackDetails(report, edited), SaveOutcome::busy);
    // The work has to reach its sleep first, so that fireAll finds something to release.
    ASSERT_TRUE(test::waitUntil([&] { return t.sleeper.pendingCount() == 1; }));
    t.sleeper.fireAll();
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    // A refused edit must leave no trace, neither in the list nor in the file, and must not be
    // carried out later once the model is idle.
    EXPECT_EQ(t.model->reports()[0], report);
    EXPECT_EQ(readReportFile(t.reportFile(report)), report);

    // Once idle, the same edit is taken.
    EXPECT_EQ(t.model->saveTrackDetails(report, edited), SaveOutcome::started);
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    EXPECT_EQ(t.model->reports()[0].metadata.title, "Edited");
}

TEST(TonwickModelEditing, FailedWriteLeavesListAndFileAsTheyWere) {
    test::ModelFixture t;
    const TonwickReport report = test::makeReport({.seed = "a", .measuredAt = 1000});
    t.load({report});
    // A non-empty folder in the report file's place makes the atomic replace fail.
    const QString path = t.reportFile(report);
    ASSERT_TRUE(QFile::remove(path));
    QDir().mkpath(path + "/occupied");
    PublishedInspection::Metadata edited = report.metadata;
    edited.title = "Edited";
    // The outcome is still started, because the obstacle is met only during the write.
    ASSERT_EQ(t.model->saveTrackDetails(report, edited), SaveOutcome::started);
    ASSERT_TRUE(test::waitUntilIdle(*t.model));
    ASSERT_TRUE(t.model->issue());
    EXPECT_FALSE(t.model->issue()->isEmpty());
    // There is no success text, and the list keeps the old title: an edit that didn't reach the
    // disk must not look saved.
    EXPECT_EQ(t.model->status(), "");
    EXPECT_EQ(t.model->reports()[0], report);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

} // namespace
} // namespace tonwick
