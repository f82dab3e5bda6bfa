/*
 * Exercises reading, writing, listing and inspecting files in a fresh temporary folder for each
 * test. Paths are raw bytes throughout, so names that are not valid UTF-8 must survive. Many cases
 * pair a success with the refusals beside it, such as links, pipes, folders and files over a size
 * cap, and then check that nothing was created or left behind.
 */
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace tonwick {
namespace {

using FileError = std::filesystem::filesystem_error;

// A fresh folder, removed by raw name, since QDir cannot remove names that are not UTF-8.
class LocalFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    void TearDown() override { std::filesystem::remove_all(root().toStdString()); }

    QByteArray root() const { return QFile::encodeName(folder_.path()); }
    QByteArray path(const QByteArray& name) const { return root() + '/' + name; }
    // Sorted because a folder listing comes in no fixed order. It includes hidden names, so a
    // forgotten temporary file would show up.
    QList<QByteArray> entries() const {
        QList<QByteArray> names = listFolder(root());
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir folder_;
};

TEST_F(LocalFile, AtomicWriteReplacesTheFileUnderItsRawNameAndLeavesNothingElse) {
    // The byte E9 on its own is not valid UTF-8, so this name would be damaged by a trip through
    // text.
    const QByteArray target = path("caf\xe9.json");
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second, longer");
    EXPECT_EQ(readFile(target), "second, longer");
    EXPECT_EQ(entries(), QList<QByteArray>{"caf\xe9.json"});
    struct stat status {};
    ASSERT_EQ(::stat(target.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(LocalFile, FailedAtomicWriteRemovesItsTemporaryFileAndKeepsWhatWasThere) {
    // A non-empty folder cannot be renamed over.
    const QByteArray target = path("occupied");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(target + "/inside")));
    EXPECT_THROW(writeFileAtomically(target, "bytes"), FileError);
    EXPECT_EQ(entries(), QList<QByteArray>{"occupied"});
    // Here the parent folder is missing, so the write fails before there is a place for the
    // temporary file, and the parent is not created.
    EXPECT_THROW(writeFileAtomically(path("missing/file.json"), "bytes"), FileError);
    EXPECT_EQ(entries(), QList<QByteArray>{"occupied"});
}

TEST_F(LocalFile, ReadIfPresentTellsAMissingFileFromAnUnusableOneAndNeverWaits) {
    writeFileAtomically(path("small"), "12345");
    writeFileAtomically(path("large"), "123456");
    ASSERT_EQ(::symlink("small", path("link").constData()), 0);
    // Opening a pipe for reading normally blocks until a writer comes. None ever does here, so an
    // ordinary open would hang the test.
    ASSERT_EQ(::mkfifo(path("fifo").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(path("folder"))));
    // The cap is inclusive: five bytes pass with a cap of 5 and six are refused.
    EXPECT_EQ(readRegularFileIfPresent(path("small"), 5), QByteArray("12345"));
    EXPECT_EQ(readRegularFileIfPresent(path("missing"), 5), std::nullopt);
    for (const char* refused : {"large", "link", "fifo", "folder"})
        EXPECT_THROW(readRegularFileIfPresent(path(refused), 5), FileError) << refused;
}

TEST_F(LocalFile, ReadRegularFileAtTakesOnlyRegularFilesWithinTheCap) {
    writeFileAtomically(path("small"), "12345");
    writeFileAtomically(path("large"), "123456");
    ASSERT_EQ(::symlink("small", path("link").constData()), 0);
    ASSERT_EQ(::mkfifo(path("fifo").constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(path("folder"))));
    const FileDescriptor folder = openFolder(root());
    EXPECT_EQ(readRegularFileAt(folder, "small", 5), QByteArray("12345"));
    // Unlike readRegularFileIfPresent, this gives an empty result for whatever it cannot take, so
    // a caller cannot tell a missing file from a refused one.
    for (const char* refused : {"large", "link", "fifo", "folder", "missing"})
        EXPECT_EQ(readRegularFileAt(folder, refused, 5), std::nullopt) << refused;
}

TEST_F(LocalFile, CreateFolderMakesParentsAndAcceptsOnlyAFolderInItsPlace) {
    const QByteArray nested = path("a/b/Reports");
    createFolder(nested, FolderAccess::privateToUser);
    // The second call finds the folder already there and must succeed without changing anything.
    createFolder(nested, FolderAccess::privateToUser);
    struct stat status {};
    ASSERT_EQ(::stat(nested.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    writeFileAtomically(path("file"), "x");
    EXPECT_THROW(createFolder(path("file")), FileError);
    // A regular file stands where a parent folder would have to be.
    EXPECT_THROW(createFolder(path("file/below")), FileError);
}

TEST_F(LocalFile, ANewFileIsPrivateAndNeverReplacesAnother) {
    const QByteArray file = path("new");
    // The temporary descriptor object lives until the end of the statement, so the file stays open
    // for the whole write.
    writeAll(createNewFile(file).get(), "abc", file);
    EXPECT_EQ(readFile(file), "abc");
    struct stat status {};
    ASSERT_EQ(::stat(file.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Creating must fail if the name is taken, and the next check shows that the old content was
    // not truncated on the way.
    EXPECT_THROW(createNewFile(file), FileError);
    EXPECT_EQ(readFile(file), "abc");
    EXPECT_THROW(createNewFile(path("missing/new")), FileError);
}

TEST_F(LocalFile, StatusFollowsLinksAndEntryStatusDoesNot) {
    writeFileAtomically(path("target"), "abc");
    ASSERT_EQ(::symlink("target", path("link").constData()), 0);
    EXPECT_TRUE(readFileStatus(path("link")).isRegularFile());
    // Equal stamps show that the link's status is that of its target, not of the link itself.
    EXPECT_EQ(readFileStatus(path("link")).stamp, readFileStatus(path("target")).stamp);
    EXPECT_EQ(readFileStatus(path("target")).stamp.size, 3);
    EXPECT_TRUE(readEntryStatus(path("link"))->isSymbolicLink());
    EXPECT_EQ(readEntryStatus(path("missing")), std::nullopt);
    // A path below a regular file counts as missing, not as an error.
    EXPECT_EQ(readEntryStatus(path("target/below")), std::nullopt);
    EXPECT_THROW(readFileStatus(path("missing")), FileError);
}

TEST_F(LocalFile, ResolvedPathFollowsLinksAsFarAsThePathExists) {
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(path("real"))));
    ASSERT_EQ(::symlink("real", path("alias").constData()), 0);
    // The temporary folder may itself lie behind a link, so the expected path is built from its
    // resolved form.
    const QByteArray resolvedRoot = resolvedPath(root()).value();
    // "alias" becomes "real" and the "." is dropped; "missing/x.flac" does not exist and is
    // appended as it stands.
    EXPECT_EQ(resolvedPath(path("alias/./missing/x.flac")), resolvedRoot + "/real/missing/x.flac");
}

TEST_F(LocalFile, FolderListingHasEveryEntryButDotAndDotDot) {
    writeFileAtomically(path(".hidden"), "");
    writeFileAtomically(path("b\xff"), "");
    EXPECT_EQ(entries(), (QList<QByteArray>{".hidden", "b\xff"}));
    EXPECT_THROW(listFolder(path("missing")), FileError);
}

TEST(LocalFolder, PackagesAreFoldersNamedDotApp) {
    // The ending is matched without regard to case, but something must come before it: ".app"
    // alone is no package.
    EXPECT_TRUE(isPackageName("Tonwick.APP"));
    EXPECT_FALSE(isPackageName(".app"));
    EXPECT_FALSE(isPackageName("app"));
    EXPECT_FALSE(isPackageName("Tonwick.apps"));
}

} // namespace
} // namespace tonwick
