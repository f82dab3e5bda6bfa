/*
 * Stores answers as files in scratch folders and checks when EditionCache hands them back. store()
 * writes a file named after the disc ID, and youngEntry() returns its bytes while the modification
 * time is recent enough; setModified() shifts that time so no test has to wait. Failed writes and
 * unreadable entries must end as an absent entry, not as an exception.
 */
#include "cd/EditionCache.h"

#include "platform/files/LocalPath.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

const QString discID = QStringLiteral("xA2wQ9u1Zr_Lk8mN3pT6vYb0cD.-");

QString freshFolder(const QString& name) {
    const QString path = test::testRoot() + "/" + name;
    // Removed but not created, so the cache has to make the folder itself.
    QDir(path).removeRecursively();
    return path;
}

void setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    // WriteOnly would truncate the entry; ReadWrite keeps its body while the time is changed.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

TEST(EditionCache, KeepsTheBodyExactlyInAFolderItCreates) {
    const QString folder = freshFolder("cache-store") + "/deep/AudioCDMetadata";
    const EditionCache cache(QUrl::fromLocalFile(folder + "/"));
    // The uneven spaces and the escape would hardly survive parsing and rewriting, so equality
    // shows that the bytes are stored untouched.
    const QByteArray body = "{ \"releases\" : [ ] ,\n\t\"x\": \"\\u00e9\" }\n";
    cache.store(discID, body);
    QFile file(folder + "/" + discID + ".json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_EQ(cache.youngEntry(discID), body);

    cache.store(discID, "{}");
    EXPECT_EQ(cache.youngEntry(discID), QByteArray("{}"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{discID + ".json"});
}

TEST(EditionCache, AnEntryIsYoungForSevenDaysAndWhenDatedAhead) {
    const QString folder = freshFolder("cache-age");
    const EditionCache cache(QUrl::fromLocalFile(folder));
    EXPECT_EQ(cache.youngEntry(discID), std::nullopt);
    cache.store(discID, "body");
    struct Case {
        const char* name;
        qint64 secondsAgo;
        bool young;
    };
    // Seven days are 604800 seconds. The young case keeps 60 seconds in hand for the time the test
    // takes, while one second over is enough to be old. A negative age puts the date in the
    // future.
    const Case cases[] = {
        {"six days old", 6 * 86400, true},     {"just under seven days old", 604800 - 60, true},
        {"seven days old", 604800 + 1, false}, {"eight days old", 8 * 86400, false},
        {"dated tomorrow", -86400, true},
    };
    for (const Case& c : cases) {
        setModified(folder + "/" + discID + ".json", QDateTime::currentDateTimeUtc().addSecs(-c.secondsAgo));
        EXPECT_EQ(cache.youngEntry(discID).has_value(), c.young) << c.name;
    }
}

TEST(EditionCache, FailuresLeaveTheCacheAsItWas) {
    const QString root = freshFolder("cache-failures");
    QDir().mkpath(root);
    // A plain file where a parent folder is needed makes creating the cache folder fail.
    QFile blocker(root + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const EditionCache underAFile(QUrl::fromLocalFile(root + "/file/AudioCDMetadata"));
    underAFile.store(discID, "body");
    EXPECT_EQ(underAFile.youngEntry(discID), std::nullopt);

    // An entry that is a folder has a date but no readable content.
    QDir().mkpath(root + "/cache/" + discID + ".json");
    const EditionCache withFolderEntry(QUrl::fromLocalFile(root + "/cache"));
    EXPECT_EQ(withFolderEntry.youngEntry(discID), std::nullopt);
    // A file can't replace the folder of the same name, and the failed attempt must leave nothing
    // beside it.
    withFolderEntry.store(discID, "body");
    EXPECT_EQ(QDir(root + "/cache").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{discID + ".json"});
}

TEST(EditionCache, DefaultFolderIsInTheUsersCaches) {
    EXPECT_EQ(localPathBytes(EditionCache::defaultDirectory()),
              QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                "/Tonwick/AudioCDMetadata/"));
}

} // namespace
} // namespace tonwick
