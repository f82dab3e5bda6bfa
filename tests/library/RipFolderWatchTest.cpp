/*
 * Checks the scan of a rip folder for FLAC tracks, the path of a file relative to a folder, and
 * the saving and loading of the watch state as JSON. The tests run on real files: freshFolder
 * hands out an emptied folder, writeFile fills it and list scans it. Scan results also feed the
 * state tests, where relative paths and stamps become the handled map that is saved and read back.
 * Tests that take permissions away skip that part for the superuser and restore the mode
 * afterwards, since leftovers are deleted on the next run.
 */
#include "library/RipFolderWatch.h"

#include "platform/UserFacingError.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonCoding.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>

namespace tonwick {
namespace {

// A fresh folder below the test root, named after the running test.
QString freshFolder(const QString& name = {}) {
    // There is test info only while a test runs, so this can't be called from static setup. Names
    // of parameterised tests contain slashes: parameter 3 of BadStateFile gives a path ending in
    // "rip-Cases/BadStateFile-IsAnError/3-p", which is nested folders and needs mkpath.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString path = test::testRoot() + "/rip-" + info->test_suite_name() + "-" + info->name() +
                         QString(info->value_param() ? "-p" : "") + (name.isEmpty() ? "" : "-" + name);
    // A second call with the same name in one test would wipe what the first call's folder holds.
    // Tests that need several folders therefore pass a different name for each.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Makes missing parent folders, and replaces the content of an existing file. The ASSERT ends just
// this helper, not the calling test, which goes on without the file. The default bytes make a
// non-empty file, but not a playable one.
void writeFile(const QString& path, const QByteArray& bytes = "fLaC") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList relativePaths(const QList<RipFolderWatch::Track>& tracks) {
    QStringList paths;
    for (const auto& track : tracks)
        paths.push_back(track.relativePath);
    return paths;
}

// Scans with a cancellation that nobody triggers and without a handled map, so the result holds
// all tracks the scan finds.
QList<RipFolderWatch::Track> list(const QString& folder) {
    return listRipTracks(QUrl::fromLocalFile(folder), BlockingAudioWork::Cancellation{});
}

// The expected list is as much about what is absent as about order: other file types, hidden
// names, the .app folder, linked entries and a folder named like a track must all be missing from
// it.
TEST(RipFolderScan, ListsOnlyPlainFlacTracksBelowTheFolder) {
    // The default locale belongs to the whole process, so the setting stays in force for tests
    // that run later.
    QLocale::setDefault(QLocale("en_US"));
    const QString root = freshFolder();
    writeFile(root + "/Track 10.flac");
    writeFile(root + "/Track 2.flac");
    writeFile(root + "/Track 1.FLAC");
    writeFile(root + "/B/x.FlAc");
    writeFile(root + "/A/z.flac");
    writeFile(root + "/cover.jpg");
    writeFile(root + "/.hidden.flac");
    writeFile(root + "/.hidden folder/inside.flac");
    writeFile(root + "/Player.app/inside.flac");
    writeFile(root + "/Empty.flac", "");
    // A FLAC is left out when it lies in a folder named exactly "Disc Image" with a cue sheet of
    // the same base name beside it. The next three folders each break one condition and stay
    // listed: Other has no cue sheet, Case spells the folder in lower case, and Name has disc.flac
    // next to Disc.cue.
    writeFile(root + "/Album/Disc Image/Disc.flac");
    writeFile(root + "/Album/Disc Image/Disc.cue");
    writeFile(root + "/Other/Disc Image/Disc.flac");
    writeFile(root + "/Case/disc image/Disc.flac");
    writeFile(root + "/Case/disc image/Disc.cue");
    writeFile(root + "/Name/Disc Image/disc.flac");
    writeFile(root + "/Name/Disc Image/Disc.cue");
    const QString outside = freshFolder("outside");
    writeFile(outside + "/linked.flac");
    // Neither a link to a FLAC file nor a link to a folder holding one may bring in a track,
    // although both targets exist and can be read.
    ASSERT_EQ(::symlink((outside + "/linked.flac").toUtf8(), (root + "/link.flac").toUtf8()), 0);
    ASSERT_EQ(::symlink(outside.toUtf8(), (root + "/Linked Folder").toUtf8()), 0);
    QDir().mkpath(root + "/folder.flac");

    const auto tracks = list(root);
    // Numbers in names sort by value, so "Track 2" comes before "Track 10", and the case of the
    // extension plays no part in the choice of files. An empty file still counts as a track.
    EXPECT_EQ(relativePaths(tracks),
              (QStringList{"A/z.flac", "B/x.FlAc", "Case/disc image/Disc.flac", "Empty.flac",
                           "Name/Disc Image/disc.flac", "Other/Disc Image/Disc.flac", "Track 1.FLAC",
                           "Track 2.flac", "Track 10.flac"}));
    for (const auto& track : tracks) {
        EXPECT_EQ(track.url, fileUrlFromPathBytes(QFile::encodeName(root + "/" + track.relativePath)));
        EXPECT_EQ(track.stamp, readFileStatus(root + "/" + track.relativePath).stamp);
    }
    // Index 3 is Empty.flac in the order above: a size of zero is a known size, not a missing one.
    EXPECT_EQ(tracks[3].stamp.size, 0);
}

TEST(RipFolderScan, HandledTracksAreLeftOutAndTheOthersKeepTheirPlaces) {
    QLocale::setDefault(QLocale("en_US"));
    const QString root = freshFolder();
    for (const char* name : {"Track 10.flac", "Track 2.flac", "B/x.flac", "A/\xC3\xA4.flac", "100% #1?.flac",
                             "a b/c d.flac", "z.flac", "Z/a.flac"})
        writeFile(root + "/" + QString::fromUtf8(name));
    // A name that is not UTF-8.
    const QByteArray latin1 = QFile::encodeName(root) + "/caf\xe9.flac";
    const int made = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(made, 0);
    ::close(made);
    const QUrl folder = QUrl::fromLocalFile(root);
    const QList<RipFolderWatch::Track> all = list(root);
    // Eight names from the loop and the one made by hand.
    ASSERT_EQ(all.size(), 9);
    for (const RipFolderWatch::Track& track : all)
        EXPECT_EQ(relativePath(track.url, folder), track.relativePath);

    QMap<QString, LocalFileStamp> handled;
    QList<RipFolderWatch::Track> expected;
    // Of the nine tracks, those at 0, 2, 4, 6 and 8 go into the handled map, and those at 1, 3, 5
    // and 7 are expected back in the same order.
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (i % 2 == 0)
            handled.insert(all[i].relativePath, all[i].stamp);
        else
            expected.append(all[i]);
    }
    // An entry at another stamp is a track that changed since: it is listed.
    LocalFileStamp older = all[1].stamp;
    // Track 1 is now in the map too, but with a size one byte off. A path alone doesn't make a
    // track handled; the stamp has to match as well, so the expected list stays as it is.
    older.size = *older.size + 1;
    handled.insert(all[1].relativePath, older);
    EXPECT_EQ(listRipTracks(folder, BlockingAudioWork::Cancellation{}, handled), expected);
}

TEST(RipFolderScan, EmptyFolderAndOtherFileTypesGiveNoTracks) {
    const QString root = freshFolder();
    EXPECT_TRUE(list(root).isEmpty());
    writeFile(root + "/notes.txt");
    writeFile(root + "/song.wav");
    EXPECT_TRUE(list(root).isEmpty());
}

// Relative paths must not gain or lose a character when the folder's URL ends in a slash, because
// they serve as the keys of the handled map.
TEST(RipFolderScan, TrailingSlashOnTheFolderGivesTheSameTracks) {
    const QString root = freshFolder();
    writeFile(root + "/Sub/a.flac");
    const auto plain = list(root);
    const auto slashed = listRipTracks(QUrl::fromLocalFile(root + "/"), BlockingAudioWork::Cancellation{});
    EXPECT_EQ(plain, slashed);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].relativePath, "Sub/a.flac");
}

// The cancellation is set before the call, so the scan has to notice it by itself. It throws
// rather than returning an empty list, which a caller could take for a folder without tracks.
TEST(RipFolderScan, CancellationEndsTheScanWithoutAList) {
    const QString root = freshFolder();
    writeFile(root + "/a.flac");
    BlockingAudioWork::Cancellation cancellation;
    cancellation.cancel();
    EXPECT_THROW(listRipTracks(QUrl::fromLocalFile(root), cancellation), CancellationError);
}

// Two failures of different types: a path that exists but is a plain file gives an error with a
// text for the user, while a missing path gives the file system's own error.
TEST(RipFolderScan, UnavailableFolders) {
    const QString root = freshFolder();
    writeFile(root + "/file.flac");
    try {
        list(root + "/file.flac");
        FAIL() << "a file is no rip folder";
    } catch (const UserFacingError& error) {
        EXPECT_EQ(error.message(), "The rip folder is unavailable.");
    }
    EXPECT_THROW(list(root + "/missing"), std::filesystem::filesystem_error);
}

TEST(RipFolderScan, UnreadableSubfolderStopsTheScanWithItsError) {
    // Root can read a folder of mode 0, so the scan would succeed and the expected error would not
    // come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const QString root = freshFolder();
    writeFile(root + "/a.flac");
    writeFile(root + "/Locked/b.flac");
    ASSERT_EQ(::chmod((root + "/Locked").toUtf8(), 0), 0);
    // One locked subfolder fails the whole scan, even though a.flac could be listed. This is an
    // EXPECT so that the test goes on to restore the mode; otherwise freshFolder couldn't empty
    // the folder on the next run.
    EXPECT_THROW(list(root), std::filesystem::filesystem_error);
    ::chmod((root + "/Locked").toUtf8(), 0755);
}

struct RelativePathCase {
    // Becomes part of the test's name, so it must consist of letters, digits and underscores and
    // be unique among the cases.
    const char* name;
    QString file;   // below the case's folder, "@" stands for it
    QString folder; // likewise
    // No value means that the file doesn't lie below the folder.
    std::optional<QString> expected;
};

class RelativePathRule : public ::testing::TestWithParam<RelativePathCase> {};

TEST_P(RelativePathRule, Case) {
    // @/real is a folder, @/link a link to it, @/real/a.flac a file.
    static const QString root = [] {
        // Built once per process, by the first case that runs, and shared by the others. The cases
        // only compute paths, so none of them disturbs the next.
        const QString path = test::testRoot() + "/relative-path-rule";
        QDir(path).removeRecursively();
        writeFile(path + "/real/a.flac");
        writeFile(path + "/real/sub/b.flac");
        // ASSERT expands to a plain return, which won't compile in a lambda that returns a
        // QString; the inner lambda returns nothing.
        [&] { ASSERT_EQ(::symlink((path + "/real").toUtf8(), (path + "/link").toUtf8()), 0); }();
        return path;
    }();
    const auto expand = [](QString text) { return text.replace("@", root); };
    const RelativePathCase& c = GetParam();
    EXPECT_EQ(relativePath(QUrl::fromLocalFile(expand(c.file)), QUrl::fromLocalFile(expand(c.folder))),
              c.expected);
}

// A plain match of the path comes first, and links are resolved when that fails: "@/link/a.flac"
// doesn't start with "@/real", but resolves to "@/real/a.flac" and gives "a.flac". A match must
// end at a slash, so "@/realistic" isn't below "@/real". The file need not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativePathRule,
    ::testing::Values(
        RelativePathCase{"direct", "@/real/a.flac", "@/real", QString("a.flac")},
        RelativePathCase{"folderWithSlash", "@/real/sub/b.flac", "@/real/", QString("sub/b.flac")},
        RelativePathCase{"throughLinkedFolderResolved", "@/link/a.flac", "@/real", QString("a.flac")},
        // The plain prefix wins before any resolution, which would lead out of the linked folder's path.
        RelativePathCase{"prefixBeforeResolution", "@/link/sub/b.flac", "@/link", QString("sub/b.flac")},
        RelativePathCase{"missingFileBelowFolder", "@/real/gone.flac", "@/real", QString("gone.flac")},
        RelativePathCase{"siblingWithSamePrefix", "@/realistic/a.flac", "@/real", std::nullopt},
        RelativePathCase{"outside", "@/a.flac", "@/real", std::nullopt},
        RelativePathCase{"theFolderItself", "@/real", "@/real", std::nullopt},
        RelativePathCase{"nonAscii", "@/real/Öl & Ü/ß.flac", "@/real", QString("Öl & Ü/ß.flac")}),
    [](const auto& info) { return std::string(info.param.name); });

// The state file is a sibling of the reports folder, not a file in it, whether or not the folder's
// URL ends in a slash.
TEST(RipFolderStateFile, LiesBesideTheReportsFolder) {
    EXPECT_EQ(ripFolderStateFile(QUrl::fromLocalFile("/home/u/.local/share/Tonwick/Reports/")),
              QUrl::fromLocalFile("/home/u/.local/share/Tonwick/Rip Folder.json"));
    EXPECT_EQ(ripFolderStateFile(QUrl::fromLocalFile("/home/u/.local/share/Tonwick/Reports")),
              QUrl::fromLocalFile("/home/u/.local/share/Tonwick/Rip Folder.json"));
}

TEST(RipFolderStateFile, RoundTripKeepsScannedStampsBitForBit) {
    const QString root = freshFolder();
    writeFile(root + "/Album/01 Ünïcode.flac", QByteArray(1000, 'x'));
    writeFile(root + "/Album/02.flac", QByteArray(7, 'y'));
    // A date with a fraction that a decimal text could easily round.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to
    // 1700000000.123456789 seconds.
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/Album/02.flac").toUtf8(), times, 0), 0);

    RipFolderWatch watch{QUrl::fromLocalFile(root), true, {}};
    for (const auto& track : list(root))
        watch.handled.insert(track.relativePath, track.stamp);
    ASSERT_EQ(watch.handled.size(), 2);

    const QString stateFolder = freshFolder("state") + "/new/Tonwick";
    const QUrl file = QUrl::fromLocalFile(stateFolder + "/Rip Folder.json");
    saveRipFolderWatch(watch, file); // creates the missing folders
    const std::optional<RipFolderWatch> loaded = loadRipFolderWatch(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, watch);
    for (auto it = watch.handled.begin(); it != watch.handled.end(); ++it) {
        // A key lost in the file would give a default stamp here, which the next line catches by
        // its missing date.
        const LocalFileStamp& read = loaded->handled.value(it.key());
        ASSERT_TRUE(read.modified && it.value().modified);
        // Compares the bits of the doubles, so a date that came back off by the smallest step
        // would fail. Such a drift would make an untouched track look changed after a restart.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read.modified->secondsSinceReferenceDate),
                  std::bit_cast<std::uint64_t>(it.value().modified->secondsSinceReferenceDate));
    }
    // Hidden files are listed too, so a temporary file left behind by the save would show up.
    EXPECT_EQ(QDir(stateFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"Rip Folder.json"});

    // Saving again replaces the whole file.
    watch.enabled = false;
    watch.handled.clear();
    saveRipFolderWatch(watch, file);
    EXPECT_EQ(loadRipFolderWatch(file), watch);
}

TEST(RipFolderStateFile, NamesThatAreNotUtf8KeepKeysOfTheirOwnAndUtf8NamesAreWrittenAsTheyAre) {
    const QString root = freshFolder();
    writeFile(root + "/Öl & Ü.flac");
    // Two names that differ only in a byte that is not UTF-8.
    for (const QByteArray& name : {QByteArray("caf\xe9.flac"), QByteArray("caf\xe8.flac")}) {
        // Made under a plain name and then renamed with raw bytes, since writeFile takes a
        // QString.
        writeFile(root + "/made.flac");
        ASSERT_EQ(::rename(QFile::encodeName(root + "/made.flac").constData(),
                           (QFile::encodeName(root) + "/" + name).constData()),
                  0);
    }
    const QList<RipFolderWatch::Track> tracks = list(root);
    ASSERT_EQ(tracks.size(), 3);
    const RipFolderWatch watch = RipFolderWatch::watching(QUrl::fromLocalFile(root), tracks);
    // If both odd bytes were turned into the same replacement character, the two names would share
    // a key and the map would hold two entries.
    EXPECT_EQ(watch.handled.size(), 3);
    for (const auto& track : tracks)
        EXPECT_TRUE(watch.isHandled(track));

    const QString file = freshFolder("state") + "/Rip Folder.json";
    saveRipFolderWatch(watch, QUrl::fromLocalFile(file));
    EXPECT_EQ(loadRipFolderWatch(QUrl::fromLocalFile(file)), watch);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // Valid UTF-8 is written as it is. A byte that isn't UTF-8 becomes an escaped NUL followed by
    // its two hex digits, as in E9 and E8 below. A file name can't contain NUL, so such a key
    // can't clash with a real name.
    EXPECT_TRUE(text.contains("\"\xc3\x96l & \xc3\x9c.flac\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("caf\u0000E9.flac")")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("caf\u0000E8.flac")")) << text.toStdString();
}

// A missing file is the normal state before a folder is chosen, so it gives no value instead of an
// error.
TEST(RipFolderStateFile, MissingFileGivesNoWatch) {
    EXPECT_EQ(loadRipFolderWatch(QUrl::fromLocalFile(freshFolder() + "/Rip Folder.json")), std::nullopt);
}

// Pins the exact text on disk: keys in alphabetical order, no spaces between tokens, the folder as
// a percent-encoded URL and the date as a plain number.
TEST(RipFolderStateFile, WritesTheThreeKeysCompactly) {
    RipFolderWatch watch{QUrl::fromLocalFile("/music/My Rips"), false, {{"a/b.flac", {12, Timestamp{1.5}}}}};
    EXPECT_EQ(watch.toJson().dump(), R"({"enabled":false,"folder":"file:///music/My%20Rips",)"
                                     R"("handled":{"a/b.flac":{"modified":1.5,"size":12}}})");
}

class BadStateFile : public ::testing::TestWithParam<const char*> {};

TEST_P(BadStateFile, IsAnError) {
    const QString path = freshFolder() + "/Rip Folder.json";
    writeFile(path, GetParam());
    EXPECT_ANY_THROW(loadRipFolderWatch(QUrl::fromLocalFile(path)));
}

// Covers text that isn't JSON, a wrong top-level type, each of the three keys missing, and values
// of the wrong type down to a size given as text. None of them may load as a half-filled watch.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStateFile,
    ::testing::Values("", "not json", "[]", R"({"folder":"file:///r","enabled":true})",
                      R"({"folder":"file:///r","handled":{}})", R"({"enabled":true,"handled":{}})",
                      R"({"folder":"file:///r","enabled":"yes","handled":{}})",
                      R"({"folder":"file:///r","enabled":true,"handled":[]})",
                      R"({"folder":"file:///r","enabled":true,"handled":{"a.flac":3}})",
                      R"({"folder":"file:///r","enabled":true,"handled":{"a.flac":{"size":"3"}}})",
                      R"({"folder":"","enabled":true,"handled":{}})"));

TEST(RipFolderStateFile, OtherKeysAreIgnored) {
    const QString path = freshFolder() + "/Rip Folder.json";
    // The stamp of a.flac has neither size nor date. That is allowed and loads as an empty stamp,
    // whereas a size of the wrong type is an error.
    writeFile(path, R"({"folder":"file:///r","enabled":true,"handled":{"a.flac":{}},"extra":[1]})");
    const auto watch = loadRipFolderWatch(QUrl::fromLocalFile(path));
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->folder, QUrl::fromLocalFile("/r"));
    EXPECT_TRUE(watch->enabled);
    EXPECT_EQ(watch->handled, (QMap<QString, LocalFileStamp>{{"a.flac", {}}}));
}

TEST(RipFolderStateFile, AnythingButARegularFileWithinTheCapIsAnErrorAndNeverWaits) {
    const QString folder = freshFolder();
    const QString valid = folder + "/valid.json";
    writeFile(valid, R"({"folder":"file:///r","enabled":true,"handled":{}})");
    const QString inFolder = freshFolder("folder") + "/Rip Folder.json";
    QDir().mkpath(inFolder);
    const QString fifo = freshFolder("fifo") + "/Rip Folder.json";
    // No process writes to this FIFO, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = freshFolder("link") + "/Rip Folder.json";
    // The target is a valid state file, so the error can come only from the path being a link.
    ASSERT_EQ(::symlink(QFile::encodeName(valid).constData(), QFile::encodeName(link).constData()), 0);
    // Sparse, so the test writes nothing of it.
    const QString huge = freshFolder("huge") + "/Rip Folder.json";
    writeFile(huge, "{");
    // One byte above the limit, the smallest size that must be refused.
    ASSERT_TRUE(QFile(huge).resize(maximumRipFolderStateFileSize + 1));
    for (const QString& path : {inFolder, fifo, link, huge})
        EXPECT_THROW(loadRipFolderWatch(QUrl::fromLocalFile(path)), std::filesystem::filesystem_error)
            << path.toStdString();
}

TEST(RipFolderStateFile, FailedSaveKeepsTheOldFile) {
    const QString folder = freshFolder();
    const QUrl file = QUrl::fromLocalFile(folder + "/Rip Folder.json");
    const RipFolderWatch watch{QUrl::fromLocalFile("/r"), true, {}};
    saveRipFolderWatch(watch, file);
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    // The file itself stays writable, but nothing can be created or renamed in the folder. The
    // save must fail there rather than fall back to overwriting the old file in place.
    ASSERT_EQ(::chmod(folder.toUtf8(), 0555), 0);
    EXPECT_THROW(saveRipFolderWatch(RipFolderWatch{QUrl::fromLocalFile("/other"), false, {}}, file),
                 std::filesystem::filesystem_error);
    ::chmod(folder.toUtf8(), 0755);
    // The first watch is still there in full, and the listing below shows that the failed attempt
    // left no temporary file.
    EXPECT_EQ(loadRipFolderWatch(file), watch);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Rip Folder.json"});
}

} // namespace
} // namespace tonwick
