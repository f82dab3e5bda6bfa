/*
 * Checks that file hashing agrees with Qt's SHA-256, polls its callback once per chunk, and fails
 * when the file no longer matches the stamp given. One fixture writes random content and keeps a
 * copy to hash independently; the other uses a three-byte file to test the stamp comparison alone.
 * A stamp has to be read after the file is written and before a test alters it, since it is the
 * reference for detecting change.
 */
#include "analysis/Fingerprint.h"

#include "platform/UserFacingError.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/work/Cancellation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <filesystem>

namespace tonwick {
namespace {

TEST(Fingerprint, HexStringsPadEveryByte) {
    const QByteArray digest = QByteArray::fromHex("000f10ff");
    EXPECT_EQ(hexStrings(digest), (QStringList{"00", "0f", "10", "ff"}));
}

class FingerprintFile : public ::testing::Test {
protected:
    // Replaces the file at the same path on each call and keeps the bytes in content for
    // expected(). The QFile closes on return, so a stamp read afterwards sees the full size. A
    // failed ASSERT ends only this helper, not the calling test.
    void write(qsizetype size) {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("track.flac");
        content.resize(size);
        for (qsizetype i = 0; i < size; ++i)
            content[i] = static_cast<char>(QRandomGenerator::global()->generate());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString expected() const {
        return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    }
    QUrl url() const { return QUrl::fromLocalFile(path); }

    QTemporaryDir folder;
    QString path;
    QByteArray content;
};

TEST_F(FingerprintFile, MatchesSha256AcrossChunkBoundaries) {
    // Covers no chunk, exactly one full chunk, and two full chunks with a 17-byte remainder.
    for (qsizetype size : {qsizetype(0), fingerprintChunkBytes, 2 * fingerprintChunkBytes + 17}) {
        write(size);
        int polls = 0;
        const QString fingerprint = fingerprintFile(url(), readFileStatus(path).stamp, [&] { ++polls; });
        EXPECT_EQ(fingerprint, expected()) << size;
        EXPECT_EQ(fingerprint.size(), 64);
        // Division rounded up, giving 0, 1 and 3 polls for the three sizes; an empty file is not
        // polled at all.
        EXPECT_EQ(polls, (size + fingerprintChunkBytes - 1) / fingerprintChunkBytes);
    }
}

TEST_F(FingerprintFile, CancellationStopsBetweenChunks) {
    write(3 * fingerprintChunkBytes);
    int polls = 0;
    const auto cancelSecond = [&] {
        if (++polls == 2)
            throw CancellationError{};
    };
    EXPECT_THROW(fingerprintFile(url(), readFileStatus(path).stamp, cancelSecond), CancellationError);
    // Three chunks were available, so a count of 2 shows that reading ended with the exception.
    EXPECT_EQ(polls, 2);
}

TEST_F(FingerprintFile, FileChangedWhileHashingFails) {
    write(2 * fingerprintChunkBytes);
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // The file grows during the first poll, after the stamp was taken. The done flag lives in the
    // lambda, so later polls leave the file alone.
    const auto appendOnce = [&, done = false]() mutable {
        if (std::exchange(done, true))
            return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    EXPECT_THROW(fingerprintFile(url(), stamp, appendOnce), UserFacingError);
    // No callback is needed this time: the file is already four bytes longer than its stamp says.
    EXPECT_THROW(fingerprintFile(url(), stamp), UserFacingError);
}

TEST_F(FingerprintFile, AlongsideGivesTheDigestOnceTheCallersWorkIsDone) {
    write(2 * fingerprintChunkBytes + 5);
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    {
        FingerprintAlongside fingerprint(url(), stamp, [] {});
        EXPECT_EQ(fingerprint.finish(), expected());
    }
    // Left unfinished, it stops its reading and waits for it.
    {
        FingerprintAlongside abandoned(url(), stamp, [] {});
    }
}

TEST_F(FingerprintFile, AlongsideSeesChangesAndCancellationAfterItsHashing) {
    write(fingerprintChunkBytes);
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // Atomic because the callback may run on a different thread from the one that sets the flag.
    std::atomic<bool> cancelled = false;
    const auto throwIfCancelled = [&] {
        if (cancelled)
            throw CancellationError{};
    };
    {
        FingerprintAlongside fingerprint(url(), stamp, throwIfCancelled);
        // Raised once the hashing has begun and perhaps after it has ended; finish() must throw in
        // both cases.
        cancelled = true;
        EXPECT_THROW(fingerprint.finish(), CancellationError);
    }
    // The callback reads this flag by reference, so leaving it set would cancel the second run
    // too.
    cancelled = false;
    FingerprintAlongside fingerprint(url(), stamp, throwIfCancelled);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("more");
    // Closing flushes the buffered bytes, which puts the change on disk before finish() looks at
    // the file.
    file.close();
    try {
        fingerprint.finish();
        ADD_FAILURE() << "a changed file was fingerprinted";
    } catch (const UserFacingError& error) {
        EXPECT_EQ(error.message(), "The file changed during analysis. Reopen the inspector to try again.");
    }
}

class VerifyFileUnchanged : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("a.flac");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    QUrl url() const { return QUrl::fromLocalFile(path); }

    QTemporaryDir folder;
    QString path;
};

TEST_F(VerifyFileUnchanged, AcceptsTheStampJustRead) {
    const FileStatus status = readFileStatus(path);
    EXPECT_TRUE(status.isRegularFile());
    EXPECT_EQ(status.stamp.size, 3);
    EXPECT_NO_THROW(verifyFileUnchanged(url(), status.stamp));
}

TEST_F(VerifyFileUnchanged, ReportsAnyDifferenceAsChanged) {
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // A missing size or date counts as a difference, not as a wildcard. The other two differ by
    // one byte (4 against 3) and by one microsecond, which a double still resolves at around a
    // billion seconds.
    const LocalFileStamp changed[] = {
        {std::nullopt, stamp.modified},
        {stamp.size, std::nullopt},
        {4, stamp.modified},
        {stamp.size, Timestamp{stamp.modified->secondsSinceReferenceDate + 1e-6}},
    };
    for (const LocalFileStamp& other : changed) {
        try {
            verifyFileUnchanged(url(), other);
            ADD_FAILURE() << "no error";
        } catch (const UserFacingError& error) {
            EXPECT_EQ(error.message(),
                      "The file changed during analysis. Reopen the inspector to try again.");
        }
    }
}

TEST_F(VerifyFileUnchanged, SeesANewModificationDate) {
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // The second entry is the modification time. The size stays at three bytes, so the date alone
    // must reveal the change.
    const struct timeval times[2] = {{1000, 0}, {1000, 1}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    EXPECT_THROW(verifyFileUnchanged(url(), stamp), UserFacingError);
}

TEST_F(VerifyFileUnchanged, DirectoryIsChangedAndMissingFileIsAPlatformError) {
    const LocalFileStamp folderStamp = readFileStatus(folder.path()).stamp;
    // The stamp was just read from this same folder, so the refusal comes from its not being a
    // regular file.
    EXPECT_THROW(verifyFileUnchanged(QUrl::fromLocalFile(folder.path()), folderStamp), UserFacingError);
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // The stamp must be read before the removal. A file that is gone surfaces as a filesystem
    // error, not as the message about a changed file.
    QFile::remove(path);
    EXPECT_THROW(verifyFileUnchanged(url(), stamp), std::filesystem::filesystem_error);
}

} // namespace
} // namespace tonwick
