#include "analysis/Fingerprint.h"

#include "analysis/UserFacingError.h"
#include "platform/Cancellation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(Fingerprint, HexStringsPadEveryByte) {
    const QByteArray digest = QByteArray::fromHex("000f10ff");
    EXPECT_EQ(hexStrings(digest), (QStringList{"00", "0f", "10", "ff"}));
}

class FingerprintFile : public ::testing::Test {
protected:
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
    for (qsizetype size : {qsizetype(0), fingerprintChunkBytes, 2 * fingerprintChunkBytes + 17}) {
        write(size);
        int polls = 0;
        const QString fingerprint = fingerprintFile(url(), readFileStatus(path).stamp, [&] { ++polls; });
        EXPECT_EQ(fingerprint, expected()) << size;
        EXPECT_EQ(fingerprint.size(), 64);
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
    EXPECT_EQ(polls, 2);
}

TEST_F(FingerprintFile, FileChangedWhileHashingFails) {
    write(2 * fingerprintChunkBytes);
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    const auto appendOnce = [&, done = false]() mutable {
        if (std::exchange(done, true))
            return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    };
    EXPECT_THROW(fingerprintFile(url(), stamp, appendOnce), UserFacingError);
    EXPECT_THROW(fingerprintFile(url(), stamp), UserFacingError);
}

} // namespace
} // namespace tonwick
