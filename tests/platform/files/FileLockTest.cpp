/*
 * Checks a lock held through a file: one holder at a time, released when the lock object goes,
 * while the file itself stays. A lock held elsewhere gives an empty result, but a path that cannot
 * be opened throws.
 */
#include "platform/files/FileLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tonwick {
namespace {

TEST(FileLock, ExcludesASecondHolderUntilReleasedAndKeepsTheFile) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path()) + "/.install.lock";
    {
        std::optional<FileLock> first = FileLock::tryLock(path);
        ASSERT_TRUE(first);
        // Refused although both attempts come from the same process, so the lock also works
        // between parts of one program.
        EXPECT_FALSE(FileLock::tryLock(path));
        struct stat status {};
        ASSERT_EQ(::stat(path.constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(FileLock::tryLock(path));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(path)));
}

TEST(FileLock, ALockOnAnExistingFileNeverCreatesIt) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path()) + "/owner.lock";
    // The file is missing here, which is an error and not the empty result that means "held by
    // another".
    EXPECT_THROW(FileLock::tryLockExisting(path), std::filesystem::filesystem_error);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path)));
    std::optional<FileLock> held = FileLock::tryLock(path);
    ASSERT_TRUE(held);
    EXPECT_FALSE(FileLock::tryLockExisting(path));
    held.reset();
    EXPECT_TRUE(FileLock::tryLockExisting(path));
}

TEST(FileLock, NeverOpensThroughASymbolicLink) {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path()) + "/.install.lock";
    // The link's target does not exist, so following the link would create it; the last check
    // shows that it did not.
    ASSERT_TRUE(QFile::link(folder.path() + "/elsewhere", QFile::decodeName(path)));
    EXPECT_THROW(FileLock::tryLock(path), std::filesystem::filesystem_error);
    EXPECT_FALSE(QFile::exists(folder.path() + "/elsewhere"));
}

} // namespace
} // namespace tonwick
