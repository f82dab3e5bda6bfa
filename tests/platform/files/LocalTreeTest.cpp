/*
 * Exercises moving and copying of folder trees on a real disk, and the listing of running
 * programs. The tree tests share a fixture that gives each test its own temporary folder, builds
 * byte paths inside it and writes files with their parent folders. Failures are expected as
 * filesystem_error.
 */
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/TreeCopy.h"
#include "platform/work/RunningPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tonwick {
namespace {

using FileError = std::filesystem::filesystem_error;

class LocalTree : public ::testing::Test {
protected:
    QByteArray path(const QByteArray& name) const { return QFile::encodeName(folder_.path()) + '/' + name; }
    void write(const QByteArray& name, const QByteArray& bytes) {
        // The parent folders have to exist before the file is written, so a test can name a nested
        // path such as from/file straight away.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QFile::decodeName(path(name))).path()));
        writeFileAtomically(path(name), bytes);
    }

    QTemporaryDir folder_;
};

TEST_F(LocalTree, MovingNeverReplacesWhatIsThere) {
    write("from/file", "moved");
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path("empty"))));
    // The target is an empty folder because a plain POSIX rename would silently replace one. The
    // source must still be whole after the refusal.
    EXPECT_THROW(moveEntry(path("from"), path("empty")), FileError);
    EXPECT_EQ(readFile(path("from/file")), "moved");
    moveEntry(path("from"), path("to"));
    EXPECT_EQ(readFile(path("to/file")), "moved");
}

TEST_F(LocalTree, CopyKeepsModesAndLinksAndNamesTheFailure) {
    write("source/tool", "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(path("source/tool")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The link holds the relative name tool. symLinkTarget gives an absolute path worked out from
    // the link's own folder, so the copied link leads to copy/tool only if its text was copied
    // unchanged; a resolved link would lead back into source.
    ASSERT_TRUE(QFile::link("tool", QFile::decodeName(path("source/link"))));
    copyTree(path("source"), path("copy"));
    EXPECT_EQ(QFileInfo(QFile::decodeName(path("copy/tool"))).permissions() & QFile::ExeOwner,
              QFile::ExeOwner);
    EXPECT_EQ(QFile::symLinkTarget(QFile::decodeName(path("copy/link"))),
              QFile::decodeName(path("copy/tool")));
    try {
        copyTree(path("missing"), path("copy of missing"));
        ADD_FAILURE() << "copied a missing folder";
    } catch (const FileError& error) {
        // The system's own reason has to survive in the message; any other filesystem_error would
        // not do.
        EXPECT_NE(std::string(error.what()).find("No such file"), std::string::npos) << error.what();
    }
}

TEST(RunningPrograms, ListTheProgramOfThisProcess) {
    // On Linux /proc/self/exe links to the running program, which gives a path known to be in use
    // without starting another process.
    const QByteArray own = QFile::encodeName(QFile::symLinkTarget("/proc/self/exe"));
    const std::vector<QByteArray> programs = runningProgramPaths();
    EXPECT_NE(std::find(programs.begin(), programs.end(), own), programs.end());
}

} // namespace
} // namespace tonwick
