/*
 * Checks how a file stamp compares, how it travels through JSON, and how it is used to detect that
 * a file has changed. A stamp holds an optional size and an optional modification date, and
 * absence has to survive both comparison and coding. The fixture supplies a fresh three-byte file
 * per test, whose stamp is read first and then compared after the file, or the stamp, has been
 * altered.
 */
#include "analysis/LocalFileStamp.h"

#include "analysis/UserFacingError.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>

namespace tonwick {
namespace {

using json::Json;

TEST(LocalFileStamp, EqualityTreatsAbsentAsItsOwnValue) {
    const Timestamp date{100.5};
    EXPECT_EQ((LocalFileStamp{std::nullopt, date}), (LocalFileStamp{std::nullopt, date}));
    // A size of 0 is a known size, so it must not equal an unknown one.
    EXPECT_NE((LocalFileStamp{0, date}), (LocalFileStamp{std::nullopt, date}));
    EXPECT_NE((LocalFileStamp{5, std::nullopt}), (LocalFileStamp{5, date}));
    EXPECT_EQ(LocalFileStamp{}, LocalFileStamp{});
}

TEST(LocalFileStamp, CodingRoundTripsAndIsStrict) {
    // The size is 2^53 + 1, which a double would round to 9007199254740992, so it must be coded as
    // an integer. The date is negative and carries a microsecond fraction.
    const LocalFileStamp stamp{9007199254740993LL, Timestamp{-978307200.000001}};
    EXPECT_EQ(LocalFileStamp::fromJson(Json::parse(stamp.toJson().dump())), stamp);
    // Absent fields are left out when writing, while the next check shows that explicit nulls are
    // also read as absent.
    EXPECT_EQ(LocalFileStamp{}.toJson(), Json::object());
    EXPECT_EQ(LocalFileStamp::fromJson(Json::parse(R"({"size":null,"modified":null})")), LocalFileStamp{});
    // A fractional size is rejected instead of being cut to 1, and a date given as text is
    // rejected too.
    EXPECT_THROW(LocalFileStamp::fromJson(Json::parse(R"({"size":1.5})")), Json::exception);
    EXPECT_THROW(LocalFileStamp::fromJson(Json::parse(R"({"modified":"2020"})")), Json::exception);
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

    // Removed with its content when the fixture is destroyed, so no test sees another's changes.
    QTemporaryDir folder;
    QString path;
};

TEST_F(VerifyFileUnchanged, AcceptsTheStampJustRead) {
    const FileStatus status = readFileStatus(path);
    EXPECT_TRUE(status.isRegularFile);
    EXPECT_EQ(status.stamp.size, 3);
    EXPECT_NO_THROW(verifyFileUnchanged(url(), status.stamp));
}

TEST_F(VerifyFileUnchanged, ReportsAnyDifferenceAsChanged) {
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // One field is altered per entry, proving that neither the size nor the date is enough on its
    // own.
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
    // Access time first, modification time second; the content is untouched, so the size still
    // matches.
    const struct timeval times[2] = {{1000, 0}, {1000, 1}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    EXPECT_THROW(verifyFileUnchanged(url(), stamp), UserFacingError);
}

TEST_F(VerifyFileUnchanged, DirectoryIsChangedAndMissingFileIsAPlatformError) {
    const LocalFileStamp folderStamp = readFileStatus(folder.path()).stamp;
    EXPECT_THROW(verifyFileUnchanged(QUrl::fromLocalFile(folder.path()), folderStamp), UserFacingError);
    const LocalFileStamp stamp = readFileStatus(path).stamp;
    // The stamp above is taken before this removal, leaving the missing file as the sole cause of
    // the error.
    QFile::remove(path);
    EXPECT_THROW(verifyFileUnchanged(url(), stamp), std::filesystem::filesystem_error);
}

} // namespace
} // namespace tonwick
