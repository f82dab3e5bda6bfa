/*
 * Runs the cddafs helper as a separate process on cue sheets and images made in a temporary
 * folder, and judges it by exit code, error text, mount table and served files. The plain fixture
 * covers what can be checked from the sheet alone, through refused mounts and --volume-name. The
 * derived fixture mounts real images and so skips where FUSE is unavailable. Both work on one
 * disc.bin and one disc.cue per test: SetUp writes a good image, and a test then replaces the
 * image or the sheet before it starts the helper. Where valgrind is installed, some tests repeat
 * the work under it.
 */
#include "cd/InspectorDiscSource.h"
#include "cd/TableOfContentsDecoder.h"
#include "platform/discs/MountTable.h"

#include "support/CddaMount.h"
#include "support/DiscImages.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace tonwick {
namespace {

struct HelperRun {
    int exitCode = -1;
    QByteArray output;
    QString errors;
};

// Blocks for up to 60 seconds. An exit code has meaning only after a normal exit, so a helper that
// crashed is reported as -1, which no process can return itself and which the tests can tell from
// a refusal with 1.
HelperRun run(const QString& program, const QStringList& arguments) {
    QProcess helper;
    helper.start(program, arguments);
    helper.waitForFinished(60000);
    return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
            helper.readAllStandardOutput(), QString::fromUtf8(helper.readAllStandardError())};
}

// The ASSERT macros need a function returning void, and on failure they leave only this function:
// the test is marked failed but its caller runs on. Opening with WriteOnly empties an existing
// file, so a second write to a path replaces the first.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Builds a new MountTable on each call, so it can be polled while a helper is mounting. The path
// is encoded first because the table is compared as bytes in the file system's encoding.
bool isMounted(const QString& path) {
    for (const MountedVolume& volume : MountTable().volumes())
        if (volume.mountPoint == QFile::encodeName(path))
            return true;
    return false;
}

// A sheet of `count` audio tracks of one second each over disc.bin.
QByteArray tracksSheet(int count) {
    QByteArray sheet = "FILE \"disc.bin\" BINARY\n";
    for (int index = 0; index < count; ++index)
        sheet += QString::asprintf("  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:00\n", index + 1, index / 60,
                                   index % 60)
                     .toLatin1();
    return sheet;
}

class DiscImageCheck : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // Two seconds of audio for the sheets below.
        write(path("disc.bin"), QByteArray(150 * test::discSectorBytes, '\x11'));
    }
    QString path(const QString& name) const { return folder_.path() + "/" + name; }
    // Each call overwrites the same disc.cue and returns the same path, so a sheet must be used
    // before the next one is made.
    QString sheet(const QByteArray& text) {
        const QString cue = path("disc.cue");
        write(cue, text);
        return cue;
    }

    // Deletes the folder with everything in it when the fixture goes, so a test must have
    // unmounted mnt by then.
    QTemporaryDir folder_{test::testRoot() + "/images-XXXXXX"};
};

TEST_F(DiscImageCheck, SheetsTheImageLibraryCannotBeTrustedWithAreRefusedWithTheReason) {
    const struct {
        const char* name;
        // A QByteArray and not a C string, because the last case holds a zero byte: its 23 bytes
        // are 21 of text with the line end, then \0 and \xff, and the explicit length keeps the
        // last two.
        QByteArray sheet;
        QString reason;
    } cases[] = {
        {"100 tracks", tracksSheet(100), "line 200: a disc holds at most 99 tracks"},
        {"101 tracks", tracksSheet(101), "at most 99 tracks"},
        {"a track number skipped",
         "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:01:00\n",
         "TRACK 03 is not track 2"},
        {"starts not ascending",
         "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:01:00\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n",
         "line 5: the time 00:00:10 is not after the one before it"},
        {"two tracks at one place",
         "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         "is not after the one before it"},
        {"a track without a start", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n",
         "track 1 has no INDEX 01"},
        {"a frame count past 74", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",
         "not mm:ss:ff"},
        {"another binary", "FILE \"other.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "the FILE other.bin is not disc.bin, the image beside the sheet"},
        {"a second file", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE disc.bin BINARY\n",
         "FILE"},
        {"a wave file", "FILE disc.bin WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "is not BINARY"},
        {"a text file elsewhere", "CDTEXTFILE \"/etc/passwd\"\nFILE disc.bin BINARY\nTRACK 01 AUDIO\n",
         "CDTEXTFILE is not understood"},
        {"an unknown mode", "FILE disc.bin BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n",
         "the track mode CDG is not supported"},
        {"an open quote", "TITLE \"Open\nFILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "a quote is not closed"},
        {"no tracks", "FILE disc.bin BINARY\n", "the sheet lists no TRACK"},
        {"a pregap after the index",
         "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n",
         "PREGAP comes after the track's INDEX"},
        {"a postgap", "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:02:00\n",
         "POSTGAP is not understood"},
        {"binary bytes", QByteArray("FILE disc.bin BINARY\n\0\xff", 23), "zero byte"},
    };
    QDir().mkpath(path("mnt"));
    for (const auto& tested : cases) {
        const QString cue = sheet(tested.sheet);
        const HelperRun mount = run(test::cddafsHelperPath(), {cue, path("mnt")});
        EXPECT_EQ(mount.exitCode, 1) << tested.name;
        EXPECT_TRUE(mount.errors.contains(tested.reason))
            << tested.name << ": " << mount.errors.toStdString();
        EXPECT_FALSE(isMounted(path("mnt"))) << tested.name;
        // All cases share one mount point, so a sheet that was mounted against expectation is
        // detached here; otherwise the cases after it would fail as well.
        if (isMounted(path("mnt")))
            test::runFusermount({"-u", "-z", path("mnt")});
        // Asking just for the name must refuse the sheet too, though nothing is to be mounted.
        EXPECT_EQ(run(test::cddafsHelperPath(), {"--volume-name", cue}).exitCode, 1) << tested.name;
    }
}

TEST_F(DiscImageCheck, AUtf8TitleIsTheVolumeNameExactlyAndALatin1OneIsConverted) {
    const QByteArray tracks = "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // In the second case \xC4 is followed by p, which cannot continue a UTF-8 sequence, so the
    // title is read as Latin-1 and its first letter printed as C3 84. The final a of the first
    // title is written \x61 because a plain a would be taken as a further digit of the escape
    // before it.
    const struct {
        QByteArray title;
        QByteArray printed;
    } cases[] = {{"\xC3\x84pfel \xE2\x80\x93 \xC3\x87\x61", "\xC3\x84pfel \xE2\x80\x93 \xC3\x87\x61"},
                 {"\xC4pfel", "\xC3\x84pfel"}};
    for (const auto& tested : cases) {
        const HelperRun name = run(test::cddafsHelperPath(),
                                   {"--volume-name", sheet("TITLE \"" + tested.title + "\"\n" + tracks)});
        EXPECT_EQ(name.exitCode, 0) << name.errors.toStdString();
        EXPECT_EQ(name.output, tested.printed + "\n");
    }
}

// Sheets that pass the check, hostile ones refused, all read by the helper under valgrind when it is there.
TEST_F(DiscImageCheck, TheHelperReadsEverySheetCleanlyUnderValgrind) {
#ifdef TONWICK_SANITIZED_HELPER
    GTEST_SKIP() << "the helper is built with the address sanitizer, which checks it instead of valgrind";
#endif
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    if (valgrind.isEmpty())
        GTEST_SKIP() << "valgrind is not installed";
    const QList<QByteArray> sheets{tracksSheet(2),
                                   tracksSheet(14),
                                   tracksSheet(99),
                                   tracksSheet(100),
                                   tracksSheet(101),
                                   "FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:01:00\nTRACK 02 AUDIO\n"
                                   "INDEX 01 00:00:10\n"};
    for (const QByteArray& text : sheets) {
        // Valgrind exits with 99 if it found an error and otherwise passes on the helper's own
        // code. Accepted sheets (0) and refused ones (1) therefore both pass here, and only 99 or
        // a crash, seen as -1, fails.
        const HelperRun checked = run(
            valgrind, {"-q", "--error-exitcode=99", test::cddafsHelperPath(), "--volume-name", sheet(text)});
        EXPECT_NE(checked.exitCode, 99) << checked.errors.toStdString();
        EXPECT_NE(checked.exitCode, -1);
    }
}

class DiscImageSpans : public DiscImageCheck {
protected:
    // A skip in SetUp keeps the test body from running, so no test of this fixture needs its own
    // FUSE check.
    void SetUp() override {
        if (!test::fuseAvailable())
            GTEST_SKIP() << test::noFuseMessage;
        DiscImageCheck::SetUp();
    }
};

TEST_F(DiscImageSpans, AnImageShorterThanItsSheetServesOnlyTheSectorsItHolds) {
    // Track 2 is to start at one second, but the image ends after 1.5 seconds, and track 3 past its end.
    const QString cue = sheet("FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                              "INDEX 01 00:01:00\nTRACK 03 AUDIO\nINDEX 01 00:01:60\n");
    // 112 sectors at 75 a second: track 2 starts at sector 75 and keeps 37 sectors, while track 3
    // would start at 75 + 60 = 135, past the end, and gets no file.
    QByteArray samples(112 * test::discSectorBytes, '\0');
    // A sector of 2352 bytes is no multiple of 253, so neighbouring sectors begin with different
    // values and data served from the wrong sector does not match.
    for (qsizetype index = 0; index < samples.size(); ++index)
        samples[index] = char(index % 253);
    write(path("disc.bin"), samples);
    test::CddaMount mount(cue, path("mnt"));

    // QDir leaves out names with a leading dot unless asked for hidden files, so .TOC.plist is not
    // in this list.
    EXPECT_EQ(QDir(path("mnt")).entryList(QDir::Files, QDir::Name),
              (QStringList{"1 Audio Track.aiff", "2 Audio Track.aiff"}));
    QFile second(path("mnt/2 Audio Track.aiff"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray served = second.readAll();
    // readAll returns what it got before a failure, so an error at the track's shortened end would
    // show only here.
    EXPECT_EQ(second.error(), QFileDevice::NoError);
    // The samples begin after 54 bytes, and AIFF holds them big-endian, so the image's bytes are
    // converted before they are compared.
    EXPECT_TRUE(served.mid(54) == test::bigEndianSamples(samples.mid(75 * test::discSectorBytes)));
}

TEST_F(DiscImageSpans, AnEmptyImageIsRefused) {
    write(path("disc.bin"), {});
    QDir().mkpath(path("mnt"));
    // The sheet itself is well formed, which leaves the empty image as the reason for the refusal.
    const HelperRun mount = run(test::cddafsHelperPath(), {sheet(tracksSheet(2)), path("mnt")});
    EXPECT_EQ(mount.exitCode, 1);
    EXPECT_FALSE(mount.errors.isEmpty());
    EXPECT_FALSE(isMounted(path("mnt")));
}

// AIFF counts its sizes in 32 bits, so a file ends below 4 GiB. Track 2 runs from sector 75 to the
// end of a 5 GiB image and cannot fit, while track 1 is one second long.
TEST_F(DiscImageSpans, ATrackTooLongForAnAiffFileGetsNoFileAndTheOthersAreServedExactly) {
    QByteArray first(75 * test::discSectorBytes, '\0');
    for (qsizetype index = 0; index < first.size(); ++index)
        first[index] = char(index % 249);
    write(path("disc.bin"), first);
    // Sparse: five GiB on paper, none of it on the disk.
    ASSERT_TRUE(QFile::resize(path("disc.bin"), 5LL * 1024 * 1024 * 1024));
    test::CddaMount mount(sheet(tracksSheet(2)), path("mnt"));

    EXPECT_EQ(QDir(path("mnt")).entryList(QDir::Files, QDir::Name), QStringList{"1 Audio Track.aiff"});
    QFile track(path("mnt/1 Audio Track.aiff"));
    ASSERT_TRUE(track.open(QIODevice::ReadOnly));
    EXPECT_TRUE(track.readAll().mid(54) == test::bigEndianSamples(first));
}

// The short and the sparse image of the tests above, mounted by the helper under valgrind and read whole.
TEST_F(DiscImageSpans, TheHelperServesOddImagesCleanlyUnderValgrind) {
#ifdef TONWICK_SANITIZED_HELPER
    GTEST_SKIP() << "the helper is built with the address sanitizer, which checks it instead of valgrind";
#endif
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    if (valgrind.isEmpty())
        GTEST_SKIP() << "valgrind is not installed";
    const auto makeShort = [&] {
        write(path("disc.bin"), QByteArray(112 * test::discSectorBytes, '\x21'));
        return sheet("FILE disc.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
                     "INDEX 01 00:01:00\nTRACK 03 AUDIO\nINDEX 01 00:01:60\n");
    };
    const auto makeSparse = [&] {
        write(path("disc.bin"), QByteArray(75 * test::discSectorBytes, '\x22'));
        QFile::resize(path("disc.bin"), 5LL * 1024 * 1024 * 1024);
        return sheet(tracksSheet(2));
    };
    // The two lambdas have different types, and std::function gives the list a single one. Each
    // rewrites disc.bin and disc.cue, so it is called only once the mount before it is gone.
    for (const auto& make : {std::function<QString()>(makeShort), std::function<QString()>(makeSparse)}) {
        const QString cue = make();
        QDir().mkpath(path("mnt"));
        QProcess helper;
        // The helper stays in the foreground, so the process watched here is the one that serves
        // the files, and its exit code carries valgrind's verdict.
        helper.start(valgrind, {"-q", "--error-exitcode=99", test::cddafsHelperPath(), "--foreground", cue,
                                path("mnt")});
        // Waits up to 600 times 100 ms, one minute, for the slow start under valgrind. Waiting on
        // the process serves as the pause and returns at once if the helper has already ended.
        for (int attempt = 0; attempt < 600 && !isMounted(path("mnt")); ++attempt)
            helper.waitForFinished(100);
        EXPECT_TRUE(isMounted(path("mnt"))) << helper.readAllStandardError().toStdString();
        for (const QString& name : QDir(path("mnt")).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(path("mnt/") + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(file.readAll().size(), file.size()) << name.toStdString();
        }
        // Unmounting is what lets the helper end, so it has to come before the wait; valgrind's 99
        // can be seen only after that.
        test::runFusermount({"-u", "-z", path("mnt")});
        EXPECT_TRUE(helper.waitForFinished(60000));
        EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    }
}

TEST_F(DiscImageSpans, APregapIsSilenceBeforeItsTrackThatMovesTheTracksAfterIt) {
    const test::DiscImage image =
        test::writeDiscImage(folder_.path(), "gap",
                             {{test::cdAudio("sine=frequency=440:duration=1")},
                              {test::cdAudio("anoisesrc=duration=1.3:amplitude=0.3:seed=3")}});
    QFile cue(image.cuePath);
    ASSERT_TRUE(cue.open(QIODevice::ReadOnly));
    // The line goes between TRACK and INDEX, since a PREGAP after the INDEX is refused. The image
    // file is not changed: the two seconds exist only in the sheet.
    const QByteArray sheet =
        cue.readAll().replace("TRACK 02 AUDIO\n", "TRACK 02 AUDIO\n    PREGAP 00:02:00\n");
    cue.close();
    write(image.cuePath, sheet);
    test::CddaMount mount(image.cuePath, path("mnt"));

    const InspectorDiscSource::TableOfContents table = [&] {
        QFile file(path("mnt/.TOC.plist"));
        file.open(QIODevice::ReadOnly);
        return decodeTableOfContents(file.readAll());
    }();
    // Table positions are 150 above image sectors, and the pregap adds another 150 to all that
    // follows it. If track 2 lies at image sector 75, it is listed at 150 + 75 + 150 = 375.
    const InspectorDiscSource::TableOfContents expected{{InspectorDiscSource::TableOfContents::Session{
        150 + image.endSector + 150,
        {{1, 150, false, false}, {2, 150 + image.firstSectors[1] + 150, false, false}}}}};
    EXPECT_EQ(table, expected);
    // A file that cannot be opened gives no bytes, which the comparisons below then reject.
    const auto contents = [](const QString& name) {
        QFile file(name);
        file.open(QIODevice::ReadOnly);
        return file.readAll().mid(54);
    };
    // The silence lies before the start of track 2, so it is served as the end of track 1's file:
    // 150 sectors of zeros after its own samples.
    EXPECT_TRUE(contents(path("mnt/1 Audio Track.aiff")) ==
                test::bigEndianSamples(image.trackBytes[0]) + QByteArray(150 * test::discSectorBytes, '\0'));
    EXPECT_TRUE(contents(path("mnt/2 Audio Track.aiff")) == test::bigEndianSamples(image.trackBytes[1]));
}

} // namespace
} // namespace tonwick
