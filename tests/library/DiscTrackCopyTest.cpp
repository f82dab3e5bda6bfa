/*
 * Checks how one CD track is copied into a temporary folder: the bytes and permissions of the
 * result, the progress figures, the error messages and stopping part-way. The disc is recognised
 * by the digest of its table file, so tests rewrite or delete that file to act as an exchanged or
 * ejected disc. Changes in the middle of a copy are made from the progress callback. The copy
 * makes its own folder and refuses one that exists, so tests that copy repeatedly remove it in
 * between.
 */
#include "library/DiscTrackCopy.h"

#include "RunsFixtures.h"
#include "cd/TableOfContentsFile.h"
#include "platform/UserFacingError.h"
#include "platform/work/Cancellation.h"
#include "support/ModelFixture.h"
#include "support/ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace tonwick {
namespace {

using test::readFile;
using test::writeFile;

// A plain folder standing in for a mounted disc: its ".TOC.plist" and one track file.
class DiscTrackCopy : public ::testing::Test {
public:
    // Some tests call this again to restore a table file that an earlier case changed. The members
    // are public because the tests' lambdas reach them through a DiscTrackCopy reference, which
    // protected access would not allow from a derived test class.
    void SetUp() override {
        writeFile(volume + "/.TOC.plist", "<plist>table</plist>");
        disc.volume = QUrl::fromLocalFile(volume + "/");
        // Must be the digest of exactly the bytes written above, or every copy would be refused.
        disc.digest = tableOfContentsDigest("<plist>table</plist>");
        disc.title = QStringLiteral("Disc");
    }

    // Writes the track file and describes it. The length in bytes and the duration are
    // independent, so a test can make the table disagree with the file.
    InspectorDiscSource::Track trackOf(qsizetype bytes, double duration) {
        QByteArray samples(bytes, '\0');
        // The pattern repeats only every 251 bytes, so chunks that are lost, swapped or shifted
        // show up in a comparison, which they would not in a file of zeros.
        for (qsizetype index = 0; index < bytes; ++index)
            samples[index] = char(index * 7 % 251);
        writeFile(volume + "/1 Audio Track.aiff", samples);
        return {QUrl::fromLocalFile(volume + "/1 Audio Track.aiff"), QStringLiteral("Track 1"), 1, duration};
    }

    // Copies with the given flag and records the progress reports.
    void copy(const InspectorDiscSource::Track& track,
              const BlockingAudioWork::Cancellation& cancellation = {},
              std::function<void(double)> onProgress = {}) {
        // The fraction is recorded before the test's own callback runs, so a report that triggers
        // a cancellation is still counted.
        copyDiscTrack(cancellation, disc, folder, destination, track, [&](double fraction) {
            reports.push_back(fraction);
            if (onProgress)
                onProgress(fraction);
        });
    }

    QString volume = test::freshTestFolder("volume");
    QString work = test::freshTestFolder("work");
    // Only the parent is made here. The folder itself must not exist yet, since making it is part
    // of the copy.
    QUrl folder = QUrl::fromLocalFile(work + "/Tonwick-CD-TEST/");
    QUrl destination = QUrl::fromLocalFile(work + "/Tonwick-CD-TEST/track.aiff");
    InspectorDiscSource disc;
    std::vector<double> reports;
};

TEST_F(DiscTrackCopy, CopiesTheTrackIntoANewPrivateFolder) {
    const InspectorDiscSource::Track track = trackOf(176400 * 10, 10);
    copy(track);

    EXPECT_EQ(readFile(destination.toLocalFile()), readFile(track.url.toLocalFile()));
    // Compared for equality, so any right for the group or for others fails. Qt reports the rights
    // of the owner and of the current user separately, and here they are the same person.
    EXPECT_EQ(QFileInfo(folder.toLocalFile()).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ExeOwner | QFile::ReadUser |
                                                                 QFile::WriteUser | QFile::ExeUser);
}

TEST_F(DiscTrackCopy, ProgressGrowsInStepsOfAtLeastOneHundredthUpToAThirdAndAHalfTenth) {
    struct Case {
        const char* name;
        qsizetype bytes;
        double duration;
        std::optional<double> lastReport;
    };
    // The share is the bytes over 176400 per second of table length, capped at 1 and scaled to
    // 0.35. In the fourth case 1,764,000 of 17,640,000 bytes give 0.1, hence 0.035. In the last,
    // 1000 bytes come to about 0.0002, below the smallest step, so nothing is reported.
    const Case cases[] = {
        {"as long as its table says", 176400 * 10, 10, 0.35},
        {"longer than its table says", 176400 * 10, 1, 0.35},
        {"a table duration of zero", 200000, 0, 0.35},
        {"far shorter than its table says", 176400 * 10, 100, 0.035},
        {"too short to report", 1000, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        QDir(folder.toLocalFile()).removeRecursively();
        copy(trackOf(c.bytes, c.duration));

        if (!c.lastReport) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_FALSE(reports.empty());
        EXPECT_GE(reports.front(), 0.01);
        // The tiny allowance covers the rounding of floating-point sums.
        for (std::size_t index = 1; index < reports.size(); ++index)
            EXPECT_GE(reports[index], reports[index - 1] + 0.01 - 1e-12);
        EXPECT_LE(reports.back(), 0.35);
        // The reports stop where the copied share of the table's length last grew by 0.01.
        EXPECT_NEAR(reports.back(), *c.lastReport, 0.0101);
        // The longer track reaches the cap after a tenth of its bytes; the rest must not repeat
        // the final figure.
        EXPECT_EQ(std::count(reports.begin(), reports.end(), 0.35), reports.back() == 0.35 ? 1 : 0);
    }
}

TEST_F(DiscTrackCopy, FailuresSayWhatWentWrong) {
    struct Case {
        const char* name;
        std::function<void(DiscTrackCopy&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"disc ejected", [](DiscTrackCopy& t) { QFile::remove(t.volume + "/.TOC.plist"); },
         "Insert the original CD."},
        {"another disc",
         [](DiscTrackCopy& t) { writeFile(t.volume + "/.TOC.plist", "<plist>other</plist>"); },
         "Insert the original CD."},
        {"copy not creatable",
         [](DiscTrackCopy& t) {
             // The parent "missing" is not made by the copy, so the folder can be created but the
             // file in it can't.
             t.destination = QUrl::fromLocalFile(t.work + "/Tonwick-CD-TEST/missing/track.aiff");
         },
         "The temporary CD track couldn’t be created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the table and the destination are reset first, because earlier cases
        // changed them, and arrange() then spoils one thing for this case.
        SetUp();
        const InspectorDiscSource::Track track = trackOf(1000, 10);
        destination = QUrl::fromLocalFile(work + "/Tonwick-CD-TEST/track.aiff");
        QDir(folder.toLocalFile()).removeRecursively();
        c.arrange(*this);
        try {
            copy(track);
            ADD_FAILURE() << "the copy succeeded";
        } catch (const UserFacingError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Refused before anything is made.
    QDir(folder.toLocalFile()).removeRecursively();
    QFile::remove(volume + "/.TOC.plist");
    // trackOf() rewrites only the track file, so the table is still gone when the copy looks for
    // it.
    EXPECT_THROW(copy(trackOf(1000, 10)), UserFacingError);
    EXPECT_FALSE(QFileInfo::exists(folder.toLocalFile()));
}

// Errors outside the disc check and the creation of the copy keep their own type instead of
// becoming a message for the user.
TEST_F(DiscTrackCopy, FileSystemErrorsPassThrough) {
    // A folder that exists already is never used.
    QDir().mkpath(folder.toLocalFile());
    EXPECT_THROW(copy(trackOf(1000, 10)), std::filesystem::filesystem_error);
    EXPECT_FALSE(QFileInfo::exists(destination.toLocalFile()));

    QDir(folder.toLocalFile()).removeRecursively();
    InspectorDiscSource::Track missing = trackOf(1000, 10);
    // The table is intact, so the disc is accepted and the failure comes from the track file
    // itself.
    missing.url = QUrl::fromLocalFile(volume + "/9 Audio Track.aiff");
    EXPECT_THROW(copy(missing), std::filesystem::filesystem_error);
}

TEST_F(DiscTrackCopy, AChangeOfTheTableDuringTheCopyIsARemovedDisc) {
    const std::function<void(DiscTrackCopy&)> changes[] = {
        [](DiscTrackCopy& t) { writeFile(t.volume + "/.TOC.plist", "<plist>other</plist>"); },
        [](DiscTrackCopy& t) { QFile::remove(t.volume + "/.TOC.plist"); },
    };
    for (const auto& change : changes) {
        SetUp();
        QDir(folder.toLocalFile()).removeRecursively();
        try {
            // The first report comes after the check at the start has passed, so the change is
            // noticed only by a later check. That explains the message, which differs from "Insert
            // the original CD." The callback may run several times; repeating the change does no
            // harm.
            copy(trackOf(176400, 1), {}, [&](double) { change(*this); });
            ADD_FAILURE() << "the copy succeeded";
        } catch (const UserFacingError& error) {
            EXPECT_EQ(error.message(), "The CD was removed while reading this track.");
        }
    }
}

TEST_F(DiscTrackCopy, TheFlagStopsTheCopyBeforeTheNextChunkIsWritten) {
    BlockingAudioWork::Cancellation cancellation;
    const InspectorDiscSource::Track track = trackOf(176400 * 10, 10);
    EXPECT_THROW(copy(track, cancellation, [&](double) { cancellation.cancel(); }), CancellationError);
    EXPECT_EQ(reports.size(), 1u);
    // One chunk was written and reported before the flag was seen. The partial file stays behind,
    // so removing it is up to the caller.
    EXPECT_EQ(QFileInfo(destination.toLocalFile()).size(), qint64(discTrackCopyChunk));
}

TEST(DiscTrackCopyPlaces, ANewFolderInTheTemporaryFolderAndTheTracksExtension) {
    const QUrl first = temporaryDiscTrackFolder();
    // Each call yields a new name, so the result has to be kept and passed on rather than asked
    // for again.
    EXPECT_NE(first, temporaryDiscTrackFolder());
    const QString path = first.toLocalFile();
    EXPECT_TRUE(path.startsWith(QDir::tempPath() + "/Tonwick-CD-")) << path.toStdString();
    EXPECT_TRUE(
        QRegularExpression("/Tonwick-CD-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}/$")
            .match(path)
            .hasMatch())
        << path.toStdString();
    // The function only chooses a path; a folder made here would be refused by the copy.
    EXPECT_FALSE(QFileInfo::exists(path));

    const InspectorDiscSource::Track track{QUrl::fromLocalFile("/disc/2 Audio Track.aiff"), "Track 2", 2, 1};
    // Only the extension comes from the track; its own file name is dropped.
    EXPECT_EQ(temporaryDiscTrackCopy(first, track).toLocalFile(), path + "track.aiff");
}

TEST_F(DiscTrackCopy, WithTmpdirNamingAMissingFolderTheCopyGoesToTmp) {
    // Has to be set before the folder is chosen, since the path is worked out from the variable at
    // that moment.
    const test::ScopedVariable tmpdir("TMPDIR", QFile::encodeName(test::testRoot() + "/missing"));
    folder = temporaryDiscTrackFolder();
    const InspectorDiscSource::Track track = trackOf(176400, 1);
    destination = temporaryDiscTrackCopy(folder, track);
    ASSERT_TRUE(folder.toLocalFile().startsWith("/tmp/Tonwick-CD-")) << folder.toLocalFile().toStdString();
    copy(track);
    EXPECT_EQ(readFile(destination.toLocalFile()), readFile(track.url.toLocalFile()));
    // This copy lies in /tmp, outside the test's own folders, so the test clears it away itself.
    removeTemporaryItem(folder);
    EXPECT_FALSE(QFileInfo::exists(folder.toLocalFile()));
}

TEST(DiscTrackCopyPlaces, RemovingATemporaryFolderTakesItsCopyAndIgnoresWhatIsGone) {
    const QString folder = test::freshTestFolder("Tonwick-CD-X");
    test::writeFile(folder + "/track.aiff", "bytes");
    removeTemporaryItem(QUrl::fromLocalFile(folder + "/"));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Removing what is already gone must not throw, so cleaning up twice is allowed.
    removeTemporaryItem(QUrl::fromLocalFile(folder + "/"));
}

} // namespace
} // namespace tonwick
