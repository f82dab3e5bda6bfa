/*
 * Checks that a whole tree is deleted even when its folders deny access, and that a link inside it
 * is removed without touching what it points to. A sibling folder with one file shows whether the
 * link was followed.
 */
#include "platform/files/LocalFolder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tonwick {
namespace {

TEST(RemoveFolderTree, RemovesReadOnlyFoldersAndLinksWithoutFollowingThem) {
    const QString root = test::testRoot() + "/tree";
    const QString outside = test::testRoot() + "/outside";
    ASSERT_TRUE(QDir().mkpath(root + "/locked/deeper"));
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile kept(outside + "/kept");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    QFile inside(root + "/locked/deeper/file");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    ASSERT_TRUE(QFile::link(outside, root + "/locked/toOutside"));
    // The inner folder is changed first, since with mode 0 on locked the path through it can no
    // longer be resolved. Mode 0500 forbids deleting entries and mode 0 even listing them, so
    // removal has to restore access on its way down.
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked/deeper").constData(), 0500), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);

    removeFolderTree(QFile::encodeName(root));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside + "/kept"));
    // Removing a tree that is already gone counts as success.
    EXPECT_NO_THROW(removeFolderTree(QFile::encodeName(root)));
    QDir(outside).removeRecursively();
}

} // namespace
} // namespace tonwick
