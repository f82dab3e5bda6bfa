/*
 * Runs whole disc analyses through the model on mounted CD images and checks the status, issue
 * text, reports and temporary folders that result. A test mounts an image, reads it into a disc
 * source, starts the analysis and waits until the model is idle before it looks at the outcome. To
 * act in the middle of a copy, a test points the first track at a named pipe, which holds the copy
 * at the bytes fed so far, and waits for a progress fraction before it unmounts or cancels.
 * Progress is also recorded from the model's signal, for checking its order afterwards.
 */
#include "DiscRunFixtures.h"
#include "RunsFixtures.h"
#include "library/DiscReport.h"
#include "support/ModelFixture.h"

#include <QLocale>
#include <gmock/gmock.h>

#include <map>
#include <vector>

namespace tonwick::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class DiscRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Images can't be mounted without FUSE, so the test body is skipped. TearDown still runs
        // after a skip.
        if (!fuseAvailable())
            GTEST_SKIP() << noFuseMessage;
        QLocale::setDefault(QLocale("en_US"));
        harness.restart();
        // Connected after the restart so that the recording is attached to the model the test goes
        // on to use. Changes to "no progress" are left out.
        QObject::connect(harness.model.get(), &TonwickModel::progressChanged, [this] {
            if (const auto& progress = harness.model->progress())
                progressSeen.push_back(*progress);
        });
    }

    // This looks at the whole temporary folder of the machine, so a matching folder left by
    // another run fails the test too.
    void TearDown() override { EXPECT_EQ(temporaryTrackFolders(), QStringList()); }

    // Runs the disc's analysis to its end.
    void run(const InspectorDiscSource& disc, std::optional<AudioCDMetadata> edition = std::nullopt) {
        harness.model->analyzeDisc(disc, std::move(edition));
        // The model must be busy as soon as analyzeDisc returns; otherwise the wait below could
        // succeed at once for a run that had not begun.
        ASSERT_TRUE(harness.model->isBusy());
        ASSERT_TRUE(waitUntilIdle(*harness.model, 120000));
    }

    // Waits until the item's progress has reached the fraction.
    bool reaches(const QString& item, double fraction, int milliseconds = 30000) {
        // Polling can miss an exact fraction, so one at or past the wanted value counts. The item
        // must match as well, or another track's progress could satisfy the wait.
        return waitUntil(
            [&] {
                const auto& progress = harness.model->progress();
                return progress && progress->item == item && progress->fraction >= fraction;
            },
            milliseconds);
    }

    // Starts the disc's analysis with its first track read through the pipe, and lets the copy take its first
    // chunks; the copy then waits on the pipe for more.
    void startThroughPipe(const CddaMount& disc, PipedTrack& pipe) {
        InspectorDiscSource source = discAt(disc);
        source.tracks[0].url = QUrl::fromLocalFile(pipe.path());
        // The duration sets the scale of the progress. Ten seconds of CD audio are 1,764,000
        // bytes, so the 200,000 fed below are about 11% of the track; as copying takes up the
        // first 0.35, that gives about 0.04, enough for the tests that wait for 0.01.
        source.tracks[0].duration = 10;
        harness.model->analyzeDisc(source, std::nullopt);
        pipe.feed(QByteArray(200000, '\0'));
    }

    std::unique_ptr<CddaMount> mount(const QString& name, const QList<double>& seconds) {
        // The volume name is the same for each image, so a disc mounted after another was
        // unmounted appears at the very path the first one had.
        return mountDiscImage(folder, name, "Blue Album", seconds);
    }

    QString folder = freshTestFolder("discs");
    ModelFixture harness;
    std::vector<TonwickModel::Progress> progressSeen;
};

TEST_F(DiscRun, EveryReadableTrackBecomesACDReportWithTheDiscsOwnDetails) {
    // The first track ends in the middle of a sector on purpose. Its 338 sectors of 1/75 s last
    // about 4.5067 s, and the tolerance of 0.001 used below tells that from the nominal 4.5 s.
    const auto disc = mount("a", {4.5, 4});
    const InspectorDiscSource source = discAt(*disc);
    run(source);

    TonwickModel& model = *harness.model;
    EXPECT_EQ(model.status(), "2 reports saved.");
    EXPECT_EQ(model.issue(), std::nullopt);
    ASSERT_EQ(model.reports().size(), 2);
    for (const qint64 number : {1, 2}) {
        SCOPED_TRACE(number);
        const std::optional<TonwickReport> report = harness.listed(discReportID(source.digest, number));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->source, PublishedInspection::Source::cd);
        EXPECT_EQ(report->metadata,
                  (PublishedInspection::Metadata{
                      "Track " + QString::number(number), "", "Blue Album", number, 1, std::nullopt, {}}));
        EXPECT_EQ(report->albumArtist, std::nullopt);
        EXPECT_EQ(report->originalFile, std::nullopt);
        EXPECT_EQ(report->measurement.codec, "PCM");
        EXPECT_TRUE(report->isComplete()) << report->missingMeasurements().join(", ").toStdString();
        // Comparing the stored report with the listed one shows any field lost in saving.
        EXPECT_EQ(harness.storedReport(report->id), *report);
    }
    // The decoded length, of whole sectors: 4.5 s is 337.5 sectors, so the track holds 338.
    EXPECT_NEAR(harness.listed(discReportID(source.digest, 1))->duration, 338 * 588 / 44100.0, 1e-3);
    EXPECT_EQ(model.selection(), QSet<QString>{discReportID(source.digest, 1)});

    // "Preparing audio CD…" first, then each track copied (up to 0.35) and analysed (beyond), never
    // backwards.
    ASSERT_FALSE(progressSeen.empty());
    EXPECT_EQ(progressSeen.front().action, "Preparing audio CD…");
    // Grouped by item because the order is checked within a track: the next track starts again
    // from a low fraction.
    std::map<QString, std::vector<double>> fractions;
    for (const TonwickModel::Progress& progress : progressSeen) {
        if (progress.action == "Analyzing audio CD") {
            EXPECT_EQ(progress.total, 2);
            fractions[progress.item].push_back(progress.fraction);
        }
    }
    EXPECT_EQ(fractions.size(), 2u);
    for (const auto& [item, values] : fractions) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](double f) { return f > 0 && f <= 0.35; }));
        EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](double f) { return f > 0.35 && f <= 1; }));
    }
    EXPECT_EQ(fractions.count("1. Track 1"), 1u);
}

TEST_F(DiscRun, AnEditionTitlesItsTracksAndAnotherRunMergesIntoTheSameReports) {
    const auto disc = mount("a", {1, 1});
    const InspectorDiscSource source = discAt(*disc);
    AudioCDMetadata edition;
    edition.title = QStringLiteral("Blue (Live)");
    edition.artist = QStringLiteral("The Band");
    // Only track 1 is listed, so one run covers both a track the edition describes and one it
    // doesn't.
    edition.tracks = {{1, "Opening", "The Band feat. Guest"}};
    edition.editionDate = QStringLiteral("2001-02-03");
    edition.firstReleaseDate = QStringLiteral("1999");
    edition.catalogNumbers = {"BL-1"};
    edition.discNumber = 2;
    run(source, edition);

    const QString first = discReportID(source.digest, 1);
    const QString second = discReportID(source.digest, 2);
    EXPECT_EQ(harness.listed(first)->metadata,
              (PublishedInspection::Metadata{
                  "Opening", "The Band feat. Guest", "Blue (Live)", 1, 2, 2001, {"BL-1"}}));
    EXPECT_EQ(harness.listed(first)->albumArtist, "The Band");
    EXPECT_EQ(harness.listed(second)->metadata,
              (PublishedInspection::Metadata{"Track 2", "", "Blue Album", 2, 1, std::nullopt, {}}));
    EXPECT_EQ(harness.listed(second)->albumArtist, "The Band");

    // The same disc again, without an edition: the same identities, and the same copy keeps its details.
    run(source);
    EXPECT_EQ(harness.model->status(), "2 reports saved.");
    ASSERT_EQ(harness.model->reports().size(), 2);
    EXPECT_EQ(harness.listed(first)->metadata.title, "Opening");
    // Unlike the title, the album artist follows the latest run, and this one had no edition.
    EXPECT_EQ(harness.listed(first)->albumArtist, std::nullopt);
    EXPECT_EQ(harness.storedReports().size(), 2);
}

TEST_F(DiscRun, UnreadableTracksAreToldAndTheOthersAnalysed) {
    const auto disc = mount("a", {1, 1});
    InspectorDiscSource source = discAt(*disc);
    // The image itself is fully readable, so the missing track is imitated by shortening the list
    // and clearing the flag.
    source.tracks.removeLast();
    source.allAudioTracksAvailable = false;
    run(source);
    EXPECT_EQ(harness.model->status(), "1 report saved.");
    EXPECT_EQ(harness.model->issue(),
              "Some tracks on this CD aren’t readable. The available tracks will be analyzed.");

    // A track whose file cannot be read fails alone, and its failure replaces that text.
    source.tracks.append({QUrl::fromLocalFile(disc->mountPoint() + "/9 Audio Track.aiff"), "Track 9", 9, 1});
    // The flag is still false, so both the unreadable-tracks text and the failure text could
    // apply, and the issue shows which one wins. Track 1 already has a report from the first run
    // and still counts as saved.
    run(source);
    EXPECT_EQ(harness.model->status(), "1 report saved.");
    ASSERT_TRUE(harness.model->issue());
    EXPECT_THAT(harness.model->issue()->toStdString(),
                StartsWith("1 track couldn’t be analyzed. 9. Track 9: "));
    EXPECT_THAT(harness.model->issue()->toStdString(), HasSubstr("9 Audio Track.aiff"));
}

TEST_F(DiscRun, AnEjectedOrExchangedDiscFailsEveryTrackWithInsertTheOriginal) {
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "exchanged" : "ejected");
        auto disc = mount(exchanged ? "c" : "a", {1, 1});
        // Read before the unmount, so the source carries the digest of the original disc, which
        // neither an empty mount point nor the other disc can match.
        const InspectorDiscSource source = discAt(*disc);
        ASSERT_TRUE(disc->unmount());
        std::unique_ptr<CddaMount> other;
        if (exchanged)
            other = mount("b", {2});
        run(source);

        EXPECT_EQ(harness.model->status(), "0 reports saved.");
        // The count covers both tracks, but only the first failure is spelled out.
        EXPECT_EQ(harness.model->issue(),
                  "2 tracks couldn’t be analyzed. 1. Track 1: Insert the original CD.");
        EXPECT_TRUE(harness.model->reports().isEmpty());
        EXPECT_EQ(temporaryTrackFolders(), QStringList());
    }
}

// The copy reads the track through a pipe, so it is held part-way until the test lets it end.
TEST_F(DiscRun, ADiscRemovedOrExchangedDuringTheCopyFailsThatTrack) {
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "exchanged" : "ejected");
        auto disc = mount(exchanged ? "c" : "a", {1});
        // The pipe lies beside the mount point, not in it, so unmounting does not disturb the
        // read. The failure must therefore come from checking the disc again, not from a read
        // error.
        PipedTrack pipe(folder + "/1 Audio Track.aiff");
        startThroughPipe(*disc, pipe);
        // Progress shows that the copy is past its opening check of the disc. Unmounting any
        // earlier could give "Insert the original CD." instead.
        ASSERT_TRUE(reaches("1. Track 1", 0.01));
        ASSERT_TRUE(disc->unmount());
        std::unique_ptr<CddaMount> other;
        if (exchanged)
            other = mount("b", {2});
        // Ending the data only now makes the copy finish reading after the disc has gone or been
        // replaced.
        pipe.finish();
        ASSERT_TRUE(waitUntilIdle(*harness.model, 60000));

        EXPECT_EQ(harness.model->status(), "0 reports saved.");
        EXPECT_EQ(harness.model->issue(),
                  "1 track couldn’t be analyzed. 1. Track 1: The CD was removed while reading this track.");
        EXPECT_EQ(temporaryTrackFolders(), QStringList());
    }
}

TEST_F(DiscRun, CancellingDuringTheCopyStopsAtTheNextChunkAndRemovesThePartialCopy) {
    const auto disc = mount("a", {1, 1});
    PipedTrack pipe(folder + "/1 Audio Track.aiff");
    startThroughPipe(*disc, pipe);
    ASSERT_TRUE(reaches("1. Track 1", 0.01));
    // Seeing the folder here gives the final check its meaning: it was made and then removed, not
    // simply never created.
    EXPECT_EQ(temporaryTrackFolders().size(), 1);
    // A copy waiting in a read can't notice the flag. Cancelling first and then feeding one byte
    // wakes it with the flag already set. The pipe is never finished here, so becoming idle can't
    // be due to the end of the data.
    harness.model->work()->cancel();
    pipe.feed(QByteArray(1, '\0'));
    ASSERT_TRUE(waitUntilIdle(*harness.model, 60000));

    EXPECT_EQ(harness.model->status(), "Analysis stopped. 0 reports saved.");
    EXPECT_EQ(harness.model->issue(), std::nullopt);
    EXPECT_TRUE(harness.model->reports().isEmpty());
    EXPECT_EQ(temporaryTrackFolders(), QStringList());
}

TEST_F(DiscRun, CancellingDuringTheAnalysisEndsItsProgramAndRemovesTheCopy) {
    // Five minutes of audio keep the analysis of the first track going long enough to be cancelled
    // while it runs.
    const auto disc = mount("a", {300, 1});
    // Counted after mounting, so processes belonging to the mount are part of the baseline and a
    // higher count later is due to the analysis.
    const int helpers = childProcessCount();
    harness.model->analyzeDisc(discAt(*disc), std::nullopt);
    // Copying ends at 0.35, so 0.36 can only be reached once the analysis has begun.
    ASSERT_TRUE(reaches("1. Track 1", 0.36, 60000));
    EXPECT_GT(childProcessCount(), helpers);
    EXPECT_EQ(temporaryTrackFolders().size(), 1);
    harness.model->work()->cancel();
    ASSERT_TRUE(waitUntilIdle(*harness.model, 60000));

    EXPECT_EQ(harness.model->status(), "Analysis stopped. 0 reports saved.");
    // Back at the baseline, the analysis program has ended and isn't left running behind an idle
    // model.
    EXPECT_EQ(childProcessCount(), helpers);
    EXPECT_EQ(temporaryTrackFolders(), QStringList());
}

} // namespace
} // namespace tonwick::test
