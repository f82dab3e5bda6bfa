/*
 * Runs scripts/install.sh under bash against a scratch home and checks what it puts there, whether
 * the installed application starts, and that uninstalling restores the home. SetUp() plants a
 * foreign desktop entry, install() runs the script in a controlled environment, and tree() lists
 * the home so that the state before and after can be compared.
 */
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

// scripts/install.sh in a scratch home whose path a desktop entry must quote and escape, beside another
// application's entry that must stay.
class InstallScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(home + "/.local/share/applications"));
        QFile other(home + "/.local/share/applications/other.desktop");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    }
    void TearDown() override {
        QDir(home).removeRecursively();
        QDir(appData).removeRecursively();
    }

    // Runs the script with the arguments and HOME the scratch home; returns its exit code.
    int install(const QStringList& arguments) {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        // Unset so that the script works from the scratch HOME; a value from the user's session
        // could send the entry and icon to real folders.
        environment.remove("XDG_DATA_HOME");
        environment.insert("BUILD_DIR", test::buildFolder());
        script.setProcessEnvironment(environment);
        script.start("/bin/bash",
                     QStringList{QString(TONWICK_SOURCE_DIR) + "/scripts/install.sh"} + arguments);
        // False on a timeout or a failed start; -1 then differs from the 0 the tests expect.
        if (!script.waitForFinished(120000))
            return -1;
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
        if (script.exitCode() != 0)
            ADD_FAILURE() << script.readAllStandardError().toStdString();
        return script.exitCode();
    }

    // Every entry below the home, as paths relative to it.
    QStringList tree() const {
        QStringList paths;
        // Hidden is needed because the installed files lie below .local, and System also lists
        // broken symbolic links, so leftovers of both kinds show up.
        QDirIterator entries(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            paths.append(QDir(home).relativeFilePath(entries.next()));
        paths.sort();
        return paths;
    }

    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The path holds a space and a literal dollar name, so a script that expands it a second time
    // ends up somewhere else. Members are initialised in order and the paths below use this one,
    // so it has to stay above them.
    const QString home = test::testRoot() + "/install home $HOME";
    const QString appData = test::testRoot() + "/installed-app-data";
    const QString bundle = home + "/.local/opt/Tonwick.app";
    const QString program = bundle + "/Contents/MacOS/Tonwick";
    const QString entry = home + "/.local/share/applications/org.larkmoor.tonwick.desktop";
    const QString icon = home + "/.local/share/icons/hicolor/scalable/apps/org.larkmoor.tonwick.svg";
};

TEST_F(InstallScript, InstallsACopyThatStartsWithAValidEntryAndIconAndUninstallRemovesAllOfIt) {
    const QStringList before = tree();
    ASSERT_EQ(install({}), 0);
    // A second install replaces the first.
    ASSERT_EQ(install({}), 0);

    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0);
    EXPECT_EQ(validate.readAllStandardOutput() + validate.readAllStandardError(), QByteArray());
    const QStringList lines = QString::fromUtf8(contents(entry)).split('\n', Qt::SkipEmptyParts);
    // The path in double quotes; its "$" escaped for the argument, and that escape again for the text value.
    const QString exec = "Exec=\"" + QString(program).replace("$", "\\\\$") + "\"";
    EXPECT_EQ(lines, (QStringList{"[Desktop Entry]", "Type=Application", "Name=Tonwick", exec,
                                  "Icon=org.larkmoor.tonwick", "Terminal=false",
                                  "Categories=AudioVideo;Audio;", "StartupWMClass=Tonwick"}));
    EXPECT_EQ(contents(icon), contents(QString(TONWICK_SOURCE_DIR) +
                                       "/src/interface/common/application/org.larkmoor.tonwick.svg"));
    for (const char* helper : {"ffmpeg", "ffprobe", "tonwick-cddafs"}) {
        const QFileInfo copy(bundle + "/Contents/Helpers/" + helper);
        // Checked separately, because isFile() and isExecutable() follow links and would accept
        // one that points into the build folder.
        EXPECT_FALSE(copy.isSymLink()) << helper;
        EXPECT_TRUE(copy.isFile() && copy.isExecutable()) << helper;
    }
    EXPECT_EQ(QDir(home + "/.local/opt").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Tonwick.app"});

    // The installed copy starts and loads its library.
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    // Outside the home, so the data the application writes there can't count as a leftover when
    // tree() is compared.
    environment.insert("XDG_DATA_HOME", appData);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(environment);
    app.start(program, {});
    ASSERT_TRUE(app.waitForStarted(30000)) << app.errorString().toStdString();
    // The wait also runs the event loop, which keeps app.state() current for the next check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(appData + "/Tonwick/Reports").isDir(); }, 60000));
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    app.terminate();
    // The application has to end before the uninstall, or it could still write while the listing
    // is taken.
    EXPECT_TRUE(app.waitForFinished(30000));

    ASSERT_EQ(install({"--uninstall"}), 0);
    // Folders are listed too, so .local/opt and the icon folders must be gone again, while the
    // other application's entry stays.
    EXPECT_EQ(tree(), before);
    // Nothing left to remove is no failure.
    ASSERT_EQ(install({"--uninstall"}), 0);
    EXPECT_EQ(tree(), before);
}

TEST_F(InstallScript, RefusesUnknownArguments) {
    QProcess script;
    // Started directly, because install() would report the expected non-zero exit as a failure.
    script.start("/bin/bash", {QString(TONWICK_SOURCE_DIR) + "/scripts/install.sh", "--remove"});
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 2);
    EXPECT_EQ(script.readAllStandardError(), "usage: scripts/install.sh [--uninstall]\n");
}

} // namespace
} // namespace tonwick
