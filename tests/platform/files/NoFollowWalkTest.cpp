/*
 * Builds a small tree with nested folders, a file, a link to a folder and a pipe, then checks what
 * a walk reports about it. The walk hands each entry to a callback along with a descriptor that is
 * -1 for anything but a regular file. The fixture makes the tree before each test and removes it
 * afterwards.
 */
#include "platform/files/NoFollowWalk.h"

#include "platform/files/LocalFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace tonwick {
namespace {

class NoFollowWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root + "/a/deep"));
        QFile file(root + "/a/deep/file");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contents");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(root + "/a/deep/file", QFile::ReadOwner | QFile::ExeOwner));
        // This name tests the order: '.' sorts before '/', so sorting whole paths would put a.b
        // ahead of a/deep. The walk is expected to finish everything below a first.
        ASSERT_TRUE(QDir().mkpath(root + "/a.b"));
        ASSERT_TRUE(QFile::link("a/deep", root + "/folderLink"));
        // Opening a pipe for reading normally blocks until a writer comes, so a walk that opened
        // every entry could hang here.
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);
    }
    void TearDown() override { QDir(root).removeRecursively(); }

    const QString root = test::testRoot() + "/walk";
};

TEST_F(NoFollowWalk, VisitsEveryEntryOnceWithoutEnteringLinks) {
    std::vector<WalkedEntry> seen;
    QByteArray contents;
    walkWithoutFollowing(QFile::encodeName(root), [&](const WalkedEntry& entry, int descriptor) {
        seen.push_back(entry);
        // The file is read through the descriptor while the callback runs, which shows that it is
        // open for reading and placed at the start.
        if (entry.kind == WalkedEntry::Kind::regularFile)
            contents = readAll(descriptor, entry.path);
        else
            EXPECT_EQ(descriptor, -1) << entry.path.toStdString();
    });
    // Six entries means the root itself is not reported and folderLink adds no children. This must
    // be an ASSERT, because the lines below index both lists by position.
    ASSERT_EQ(seen.size(), 6u);
    const std::pair<const char*, WalkedEntry::Kind> expected[] = {
        {"a", WalkedEntry::Kind::folder},
        {"a/deep", WalkedEntry::Kind::folder},
        {"a/deep/file", WalkedEntry::Kind::regularFile},
        {"a.b", WalkedEntry::Kind::folder},
        {"folderLink", WalkedEntry::Kind::symbolicLink},
        {"pipe", WalkedEntry::Kind::other},
    };
    for (std::size_t index = 0; index < seen.size(); ++index) {
        EXPECT_EQ(seen[index].path, expected[index].first);
        EXPECT_EQ(seen[index].kind, expected[index].second) << expected[index].first;
    }
    EXPECT_EQ(contents, "contents");
    EXPECT_TRUE(seen[2].ownerExecutable);
    EXPECT_EQ(seen[2].size, 8);
    EXPECT_EQ(seen[2].linkCount, 1u);
    // The target is the text stored in the link, neither resolved nor made absolute.
    EXPECT_EQ(seen[4].linkTarget, "a/deep");
}

// The link leads to an existing folder, so the exception can only come from the root being a link.
TEST_F(NoFollowWalk, RefusesARootThatIsALink) {
    EXPECT_THROW(
        walkWithoutFollowing(QFile::encodeName(root + "/folderLink"), [](const WalkedEntry&, int) {}),
        std::filesystem::filesystem_error);
}

} // namespace
} // namespace tonwick
