#include "support/TestEnvironment.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tonwick::test {
namespace {

QString root;

class LeftoverCheck : public ::testing::Environment {
public:
    void TearDown() override {
        const QStringList left =
            QDir(temporaryFolder())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (!left.isEmpty())
            ADD_FAILURE() << "left behind in TMPDIR: " << left.join(", ").toStdString();
    }
};

} // namespace

void prepareEnvironment() {
    std::string pattern = "/tmp/tonwick-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test root folder");
    root = QString::fromStdString(pattern);
    for (const char* name : {"data", "cache", "config", "home", "tmp", "runtime"})
        QDir(root).mkpath(name);
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto set = [](const char* variable, const QString& value) {
        setenv(variable, QFile::encodeName(value).constData(), 1);
    };
    set("XDG_DATA_HOME", root + "/data");
    set("XDG_CACHE_HOME", root + "/cache");
    set("XDG_CONFIG_HOME", root + "/config");
    set("HOME", root + "/home");
    set("TMPDIR", root + "/tmp");
    // Qt's GUI platforms otherwise make a runtime folder of their own in TMPDIR.
    set("XDG_RUNTIME_DIR", root + "/runtime");
    setenv("TZ", "UTC", 1);
    QStandardPaths::setTestModeEnabled(false);
}

QString testRoot() {
    return root;
}

QString temporaryFolder() {
    return root + "/tmp";
}

QString buildFolder() {
    return QString::fromUtf8(TONWICK_BUILD_DIR);
}

int runAllTests() {
    ::testing::AddGlobalTestEnvironment(new LeftoverCheck);
    const int result = RUN_ALL_TESTS();
    QDir(root).removeRecursively();
    return result;
}

} // namespace tonwick::test
