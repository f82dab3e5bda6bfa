/*
 * Checks isPrivateLocation(), which picks out files that lie below a folder named "test", first on
 * paths that are only text and then on real links in a temporary tree.
 */
#include "reports/PrivateLocation.h"
#include "platform/files/LocalPath.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace tonwick {
namespace {

QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

TEST(PrivateLocation, FoldersNamedTestInAnyCase) {
    struct Case {
        const char* path;
        bool expected;
    };
    // The whole folder name has to match, so Tests does not count, nor does a file called
    // Test.flac. Dot segments are resolved first: /Music/test/../a.flac becomes /Music/a.flac and
    // is not private.
    const Case cases[] = {
        {"/Music/test/a.flac", true},     {"/Music/TEST/b/a.flac", true},    {"/Music/Test/a.flac", true},
        {"/Music/Tests/a.flac", false},   {"/Music/a/Test.flac", false},     {"/Music/a.flac", false},
        {"/Music/test/../a.flac", false}, {"/Music/x/../Test/a.flac", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPrivateLocation(fileUrl(c.path)), c.expected) << c.path;
}

TEST(PrivateLocation, LinksAreResolved) {
    // No folder above this may itself be named test, or the missing file below would count as
    // private.
    const QString root = test::testRoot() + "/links";
    ASSERT_TRUE(QDir().mkpath(root + "/x/TEST"));
    ASSERT_TRUE(QDir().mkpath(root + "/Music"));
    QFile target(root + "/x/TEST/a.flac");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    // Neither link has Test in its own path; only the target does. These overloads throw if the
    // link cannot be made.
    std::filesystem::create_symlink((root + "/x/TEST/a.flac").toStdString(),
                                    (root + "/Music/l.flac").toStdString());
    std::filesystem::create_directory_symlink((root + "/x/TEST").toStdString(),
                                              (root + "/Music/folder").toStdString());
    EXPECT_TRUE(isPrivateLocation(fileUrl(root + "/Music/l.flac")));
    EXPECT_TRUE(isPrivateLocation(fileUrl(root + "/Music/folder/a.flac")));
    // A path that does not exist gets an ordinary answer.
    EXPECT_FALSE(isPrivateLocation(fileUrl(root + "/Music/missing.flac")));
    // A non-UTF-8 folder name on the way does not hide the Test folder.
    const QByteArray odd = QFile::encodeName(root) + "/\xff/Test/a.flac";
    EXPECT_TRUE(isPrivateLocation(fileUrlFromPathBytes(odd)));
}

} // namespace
} // namespace tonwick
