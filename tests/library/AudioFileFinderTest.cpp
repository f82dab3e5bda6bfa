/*
 * Checks which files a selection of files and folders yields, and in what order. Each test builds
 * a small tree under a temporary folder, passes URLs to findAudioFiles() and compares the result
 * as paths relative to that folder. Because the lists are compared in order, the expectations
 * cover sorting as well as filtering.
 */
#include "library/AudioFileFinder.h"

#include "support/EnglishLocale.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

class AudioFileFinderTest : public test::EnglishLocaleTest {
protected:
    // The override replaces the base SetUp(), so it has to call it. A failed assertion here keeps
    // the test body from running.
    void SetUp() override {
        EnglishLocaleTest::SetUp();
        ASSERT_TRUE(root.isValid());
    }

    QString path(const QString& relative) const { return root.path() + "/" + relative; }

    // Missing parent folders are created first, since opening a file for writing doesn't make
    // them. One byte is not audio, so what the finder takes here is decided by name and not by
    // content.
    void touch(const QString& relative) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    QStringList found(const QList<QUrl>& chosen) const {
        BlockingAudioWork::Cancellation cancellation;
        QStringList relative;
        for (const QUrl& file : findAudioFiles(chosen, cancellation)) {
            EXPECT_TRUE(file.isLocalFile());
            relative << QDir(root.path()).relativeFilePath(file.toLocalFile());
        }
        return relative;
    }

    // The X's are replaced by a unique suffix, and the folder is removed with its contents when
    // the fixture is destroyed.
    QTemporaryDir root{test::testRoot() + "/finder-XXXXXX"};
};

TEST_F(AudioFileFinderTest, TakesTheFifteenExtensionsInAnyCase) {
    // The names are listed in the order the finder returns them, so the expected list needs no
    // sorting.
    const QStringList taken{"a.aac", "b.aif", "c.aiff", "d.aifc", "e.caf", "f.dsf",  "g.flac", "h.m4a",
                            "i.m4b", "j.mp3", "k.mov",  "l.mp4",  "m.wav", "n.wave", "o.wv",   "Song.FLAC"};
    // A bare "flac" has no extension, and in "Song.flac.part" the last suffix is what counts.
    const QStringList left{"Song.dff", "Song.ogg", "Song.opus", "flac", "notes.txt", "Song.flac.part"};
    for (const QString& name : taken + left)
        touch("music/" + name);
    QStringList expected;
    for (const QString& name : taken)
        expected << "music/" + name;
    EXPECT_EQ(found({url("music")}), expected);
}

TEST_F(AudioFileFinderTest, SkipsHiddenEntriesLinksAndPackagesInsideFolders) {
    touch("music/keep.flac");
    touch("music/.hidden.flac");
    touch("music/.hidden folder/inside.flac");
    touch("music/Player.app/Contents/inside.flac");
    touch("elsewhere/target.flac");
    touch("elsewhere/folder/deep.flac");
    // A folder whose name ends in an audio extension is searched like other folders and isn't
    // returned as a file.
    touch("music/folder.flac/inner.wav");
    ASSERT_TRUE(QFile::link(path("elsewhere/target.flac"), path("music/link.flac")));
    ASSERT_TRUE(QFile::link(path("elsewhere/folder"), path("music/linked folder")));
    ASSERT_TRUE(QFile::link(path("missing.flac"), path("music/dangling.flac")));
    EXPECT_EQ(found({url("music")}), (QStringList{"music/folder.flac/inner.wav", "music/keep.flac"}));
}

TEST_F(AudioFileFinderTest, ChosenFilesAreTakenOnceAndSortedWithTheFolderContents) {
    touch("music/Track 10.flac");
    touch("music/Track 2.flac");
    touch("music/b.flac");
    touch("music/C.flac");
    touch("music/.hidden.flac");
    touch("other.wav");
    // C.flac and b.flac are each reached twice, through the folder and by a differently spelled
    // path, yet appear once. A hidden file is taken when chosen directly. The order ignores case
    // and compares numbers by value, so Track 2 precedes Track 10.
    const QList<QUrl> chosen{url("music/./C.flac"),     url("music/"),       url("other.wav"),
                             url("music/.hidden.flac"), url("missing.flac"), url("music/../music/b.flac")};
    EXPECT_EQ(found(chosen), (QStringList{"music/.hidden.flac", "music/b.flac", "music/C.flac",
                                          "music/Track 2.flac", "music/Track 10.flac", "other.wav"}));
}

TEST_F(AudioFileFinderTest, AFolderWithoutAudioOrAMissingOneGivesNothing) {
    touch("empty/readme.txt");
    EXPECT_TRUE(found({url("empty"), url("nowhere")}).isEmpty());
}

TEST_F(AudioFileFinderTest, StopsWhenCancelled) {
    touch("music/a.flac");
    BlockingAudioWork::Cancellation cancellation;
    // Cancelled before the search starts, the call throws instead of returning an empty list.
    cancellation.cancel();
    EXPECT_THROW(findAudioFiles({url("music")}, cancellation), CancellationError);
}

} // namespace
} // namespace tonwick
