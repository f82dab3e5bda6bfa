/*
 * Tests how a report is measured again from its recorded file or from one the user locates. The
 * fixture analyzes two generated tones and keeps the first one's report, which each test hands
 * back to the model. Without a file the model goes straight to the analysis batch; with one it
 * first compares fingerprints and refuses a mismatch. A refused, failed or cancelled attempt has
 * to leave the listed report equal to the one kept.
 */
#include "RunsFixtures.h"
#include "support/EnglishLocale.h"
#include "support/ModelFixture.h"

#include <QLocale>

namespace tonwick::test {
namespace {

class Reanalysis : public test::EnglishLocaleTest {
protected:
    void SetUp() override {
        EnglishLocaleTest::SetUp();
        // The tones differ in frequency so that the two files have different fingerprints, which
        // the refusal test relies on.
        makeTone(track, 1, 440);
        makeTone(other, 1, 880);
        harness.restart();
        harness.analyze({QUrl::fromLocalFile(track), QUrl::fromLocalFile(other)});
        ASSERT_EQ(harness.model->reports().size(), 2);
        // The report is found by its file, so the tests don't depend on the order in which the two
        // analyses end.
        for (const TonwickReport& report : harness.model->reports()) {
            if (report.originalFile == QUrl::fromLocalFile(track))
                original = report;
        }
        ASSERT_EQ(original.originalFile, QUrl::fromLocalFile(track));
    }

    // Stores an edited, published version of the track's report and starts a new model on it.
    void restartWithEditedReport() {
        TonwickReport edited = original;
        // These values can't come from the generated file, so finding them after a reanalysis
        // proves they were carried over.
        edited.metadata.title = "Edited Title";
        edited.metadata.year = 1971;
        edited.publicID = "published-identifier";
        edited.albumArtist = "Earlier Album Artist";
        harness.storage.save(edited);
        harness.restart();
        ASSERT_EQ(harness.model->reports().size(), 2);
        // Taken again from the new model's list, because the tests look the report up and compare
        // it by full equality.
        original = *harness.listed(original.id);
    }

    // Starts the reanalysis, checks the unit's first action text and waits for its end.
    void reanalyze(std::optional<QUrl> file, const QString& action) {
        harness.model->reanalyze(original, std::move(file));
        // The progress is set before reanalyze() returns, so the first action text can be read
        // without waiting.
        ASSERT_TRUE(harness.model->progress());
        EXPECT_EQ(harness.model->progress()->action, action);
        ASSERT_TRUE(waitUntilIdle(*harness.model, 60000));
    }

    // The folder has to be declared before the two paths, since members are initialized in
    // declaration order and both paths are built from it.
    QString folder = freshTestFolder("files");
    QString track = folder + "/track.flac";
    QString other = folder + "/other.flac";
    test::ModelFixture harness;
    TonwickReport original;
};

TEST_F(Reanalysis, FromTheRecordedFileKeepsIdentityDetailsAndPlace) {
    restartWithEditedReport();
    const qsizetype place = harness.model->reports().indexOf(original);
    reanalyze(std::nullopt, "Preparing reanalysis…");

    EXPECT_EQ(harness.model->status(), "1 report saved.");
    EXPECT_EQ(harness.model->issue(), std::nullopt);
    ASSERT_EQ(harness.model->reports().size(), 2);
    const TonwickReport& again = harness.model->reports()[place];
    EXPECT_EQ(again.id, original.id);
    EXPECT_EQ(again.metadata, original.metadata);
    EXPECT_EQ(again.albumArtist, "Earlier Album Artist");
    // The earlier version was published, but its identifier doesn't pass to the new measurement.
    EXPECT_EQ(again.publicID, std::nullopt);
    // A later time with the same fingerprint shows that unchanged audio was really measured again.
    EXPECT_GT(again.measurement.measuredAt, original.measurement.measuredAt);
    EXPECT_EQ(again.measurement.fingerprint, original.measurement.fingerprint);
    EXPECT_TRUE(harness.storedReports().contains(again));
}

TEST_F(Reanalysis, ALocatedFileIsVerifiedEvenWhenItIsTheRecordedOne) {
    reanalyze(QUrl::fromLocalFile(track), "Verifying the original file…");
    EXPECT_EQ(harness.model->status(), "1 report saved.");
    EXPECT_EQ(harness.listed(original.id)->originalFile, QUrl::fromLocalFile(track));

    // A copy under another name and folder has the same audio, so it is accepted and becomes the
    // report's recorded file.
    const QString moved = folder + "/moved/track copy.flac";
    QDir().mkpath(folder + "/moved");
    ASSERT_TRUE(QFile::copy(track, moved));
    reanalyze(QUrl::fromLocalFile(moved), "Verifying the original file…");
    EXPECT_EQ(harness.model->status(), "1 report saved.");
    EXPECT_EQ(harness.listed(original.id)->originalFile, QUrl::fromLocalFile(moved));
}

TEST_F(Reanalysis, ALocatedFileWhoseNameIsNotUtf8IsReadUnderItsOwnName) {
    // The byte e9 followed by a full stop isn't valid UTF-8, so the path is kept as bytes and
    // renamed with the C function instead of passing through a QString.
    const QByteArray moved = QFile::encodeName(folder) + "/caf\xe9.flac";
    ASSERT_EQ(::rename(QFile::encodeName(track).constData(), moved.constData()), 0);
    harness.model->chooseOriginalFile(original);
    harness.chooser->answer(QList<QUrl>{fileUrlFromPathBytes(moved)});
    ASSERT_TRUE(harness.model->progress());
    EXPECT_EQ(harness.model->progress()->action, "Verifying the original file…");
    ASSERT_TRUE(waitUntilIdle(*harness.model, 60000));
    EXPECT_EQ(harness.model->issue(), std::nullopt);
    EXPECT_EQ(harness.model->status(), "1 report saved.");
    // Compared as bytes, since a lossy conversion to text could hide a changed name.
    EXPECT_EQ(localPathBytes(*harness.listed(original.id)->originalFile), moved);
}

TEST_F(Reanalysis, ALocatedFileWithAnotherFingerprintIsRefused) {
    reanalyze(QUrl::fromLocalFile(other), "Verifying the original file…");
    EXPECT_EQ(harness.model->issue(),
              "This file doesn’t match the original audio file. Choose the original file for this report.");
    // The refusal comes before the batch, so there is no count of saved reports.
    EXPECT_EQ(harness.model->status(), "");
    EXPECT_EQ(harness.listed(original.id), original);
}

TEST_F(Reanalysis, AMissingFileAsksToReconnectTheDrive) {
    ASSERT_TRUE(QFile::remove(track));
    reanalyze(std::nullopt, "Preparing reanalysis…");
    EXPECT_EQ(harness.model->issue(),
              "Reconnect the drive containing the original audio file, then try again.");
    EXPECT_EQ(harness.listed(original.id), original);
}

TEST_F(Reanalysis, ALocatedFolderIsNotTheOriginalFile) {
    reanalyze(QUrl::fromLocalFile(folder), "Verifying the original file…");
    EXPECT_EQ(harness.model->issue(), "Choose the original audio file.");
}

TEST_F(Reanalysis, CancellingTheFingerprintEndsWithCanceledAndKeepsTheReport) {
    {
        // Holding the queue keeps the fingerprint from finishing before the cancellation. The hold
        // ends with this block, so that the wait below can complete.
        QueueHold hold(inspectionQueue());
        harness.model->reanalyze(original, QUrl::fromLocalFile(track));
        ASSERT_TRUE(harness.model->work());
        harness.model->work()->cancel();
    }
    ASSERT_TRUE(waitUntilIdle(*harness.model));
    EXPECT_EQ(harness.model->status(), "Canceled.");
    EXPECT_EQ(harness.model->issue(), std::nullopt);
    EXPECT_EQ(harness.listed(original.id), original);
}

TEST_F(Reanalysis, AChangedRecordedFileIsAFailureOfTheBatch) {
    // The recorded path now holds different audio. With no located file there is no verification
    // step, so the change is found inside the batch, which ends with a count of 0 and names the
    // track.
    makeTone(track, 1, 330);
    reanalyze(std::nullopt, "Preparing reanalysis…");
    EXPECT_EQ(harness.model->status(), "0 reports saved.");
    EXPECT_EQ(harness.model->issue(),
              "1 track couldn’t be analyzed. track: The audio file has changed. Import it "
              "as a new track to analyze it.");
    EXPECT_EQ(harness.listed(original.id), original);
}

TEST_F(Reanalysis, TheLocatePanelAndReportsOfCDsAndUnknownReports) {
    TonwickModel& model = *harness.model;
    model.chooseOriginalFile(original);
    ASSERT_EQ(harness.chooser->requests.size(), 1u);
    const FileChooser::Request& request = harness.chooser->requests.back();
    EXPECT_EQ(request.title, "Locate Original Audio File");
    EXPECT_EQ(request.message, "Choose the original audio file for “track”.");
    EXPECT_EQ(request.prompt, "Verify and Analyze");
    EXPECT_TRUE(request.chooseFiles);
    EXPECT_FALSE(request.chooseFolders);
    EXPECT_FALSE(request.allowsMultipleSelection);
    harness.chooser->answer(QList<QUrl>{QUrl::fromLocalFile(track)});
    ASSERT_TRUE(model.progress());
    EXPECT_EQ(model.progress()->action, "Verifying the original file…");
    ASSERT_TRUE(waitUntilIdle(model, 60000));

    TonwickReport cd = original;
    cd.id = "disc:1";
    cd.source = PublishedInspection::Source::cd;
    harness.storage.save(cd);
    harness.restart();
    // The restart replaced the model, so from here on it is reached through the harness and not
    // through the reference taken above.
    harness.model->chooseOriginalFile(cd);
    // Still one request in total: no panel opens for a CD report, and reanalyzing it with a file
    // starts no work either.
    EXPECT_EQ(harness.chooser->requests.size(), 1u);
    harness.model->reanalyze(cd, QUrl::fromLocalFile(track));
    EXPECT_FALSE(harness.model->isBusy());

    TonwickReport unknown = original;
    // A report whose identity isn't in the list is ignored.
    unknown.id = "not-listed";
    harness.model->reanalyze(unknown, std::nullopt);
    EXPECT_FALSE(harness.model->isBusy());
}

} // namespace
} // namespace tonwick::test
