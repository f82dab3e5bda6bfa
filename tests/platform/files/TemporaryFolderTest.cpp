/*
 * Checks how TMPDIR is turned into the folder for temporary files: a usable value is taken,
 * anything else falls back to /tmp. One table lists the values, and each is set in turn before the
 * path is asked for.
 */
#include "platform/files/TemporaryFolder.h"

#include "support/ScopedVariable.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>

namespace tonwick {
namespace {

TEST(TemporaryFolder, IsTmpdirOnlyWhenItNamesAnExistingFolderByAnAbsolutePath) {
    const QByteArray root = QFile::encodeName(test::testRoot());
    const QByteArray good = root + "/temporary";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(good)));
    QFile file(QFile::decodeName(root + "/a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(QFile::decodeName(good), QFile::decodeName(root + "/link")));
    struct Case {
        const char* name;
        // No value means the variable is unset, which is a different case from one set to an empty
        // string.
        std::optional<QByteArray> tmpdir;
        QByteArray expected;
    };
    // Trailing slashes are dropped, so good// gives good, but "/" must not shrink to nothing. A
    // link to a folder is accepted and returned under its own name, not that of its target.
    const Case cases[] = {
        {"unset", std::nullopt, "/tmp"},
        {"empty", "", "/tmp"},
        {"relative", "temporary", "/tmp"},
        {"missing", root + "/missing", "/tmp"},
        {"a file", root + "/a file", "/tmp"},
        {"good", good, good},
        {"good with trailing slashes", good + "//", good},
        {"a link to a folder", root + "/link", root + "/link"},
        {"the root", "/", "/"},
    };
    // Relative to the working folder, where the relative case's folder exists.
    const QString previousFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFile::decodeName(root)));
    for (const Case& c : cases) {
        const test::ScopedVariable tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(temporaryFolderPath(), c.expected) << c.name;
    }
    // The working folder is shared by the whole process, so later tests would otherwise run from
    // this one.
    QDir::setCurrent(previousFolder);
}

} // namespace
} // namespace tonwick
