/*
 * Checks where the application's private runtime folder is placed and who may enter it. Each test
 * points XDG_RUNTIME_DIR at a folder of its own and calls applicationRuntimeFolder, which creates
 * or repairs the Tonwick folder inside. The variable belongs to the whole process, so the fixture
 * puts the saved value back after each test.
 */
#include "platform/files/RuntimeFolder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tonwick {
namespace {

// Qt reports the rights of the owner and of the current user as separate flags. The tests compare
// for equality, so both sets are needed to describe mode 0700 on a folder of one's own.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// Restores the test's own runtime folder afterwards.
class RuntimeFolderTest : public testing::Test {
protected:
    void TearDown() override { setenv("XDG_RUNTIME_DIR", saved_.constData(), 1); }
    void useRuntimeFolder(const QString& path) { setenv("XDG_RUNTIME_DIR", QFile::encodeName(path), 1); }

    // Read while the fixture is constructed, before a test body can change the variable.
    QByteArray saved_ = qgetenv("XDG_RUNTIME_DIR");
};

TEST_F(RuntimeFolderTest, ARuntimeFolderOthersCanReadIsStillTheOneUsedInEveryRun) {
    const QString shared = test::testRoot() + "/shared-runtime";
    ASSERT_TRUE(QDir().mkpath(shared));
    // Mode 0755: others may read the parent, yet it is used all the same, and only the folder made
    // inside it has to be private.
    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    useRuntimeFolder(shared);

    const QByteArray folder = applicationRuntimeFolder();
    EXPECT_EQ(folder, QFile::encodeName(shared + "/Tonwick"));
    EXPECT_EQ(QFileInfo(QFile::decodeName(folder)).permissions(), ownerOnly);
    // A second call finds the folder already there and must settle on the same path.
    EXPECT_EQ(applicationRuntimeFolder(), folder);
}

TEST_F(RuntimeFolderTest, AnApplicationFolderOthersCouldEnterIsMadePrivateAndALinkIsRefused) {
    const QString runtime = test::testRoot() + "/runtime-with-link";
    ASSERT_TRUE(QDir().mkpath(runtime + "/Tonwick"));
    // Mode 0705 on a folder that exists beforehand; the call is expected to bring it back to 0700.
    QFile::setPermissions(runtime + "/Tonwick", ownerOnly | QFile::ReadOther | QFile::ExeOther);
    useRuntimeFolder(runtime);
    applicationRuntimeFolder();
    EXPECT_EQ(QFileInfo(runtime + "/Tonwick").permissions(), ownerOnly);

    // The link takes the folder's name, so the folder has to go first.
    ASSERT_TRUE(QDir(runtime + "/Tonwick").removeRecursively());
    ASSERT_TRUE(QFile::link(test::temporaryFolder(), runtime + "/Tonwick"));
    EXPECT_THROW(applicationRuntimeFolder(), std::filesystem::filesystem_error);
    // Removes the link itself and leaves its target alone.
    QFile::remove(runtime + "/Tonwick");
}

} // namespace
} // namespace tonwick
