/*
 * Tests three checks on an update: the names in the archive's listing, the archive's SHA-256
 * checksum and the minimum system version its bundle asks for. The first works on entries built in
 * memory, the second on a file of a little over three mebibytes, the third on a bundle written to
 * disk. The checks return quietly or throw, so the tests compare the error case, and they expect
 * cancellation and a missing file to surface as error types of their own.
 */
#include "update/selfupdater/ArchiveChecksum.h"
#include "update/selfupdater/ArchiveListing.h"
#include "update/selfupdater/MinimumSystem.h"

#include "BundleFixtures.h"
#include "platform/SystemVersion.h"
#include "platform/files/LocalFile.h"
#include "platform/work/Cancellation.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace tonwick::QorvelSelfUpdater {
namespace {

// Marks each entry as a regular file, even one whose name ends in a slash, so that the name alone
// decides the outcome.
std::vector<ZipEntry> entriesNamed(std::initializer_list<QByteArray> names) {
    std::vector<ZipEntry> entries;
    for (const QByteArray& name : names)
        entries.push_back({name, ZipEntry::Kind::regularFile, {}, std::nullopt});
    return entries;
}

TEST(ArchiveListing, RefusesNamesThatCouldLeaveOrHideFromTheFolder) {
    // Two dots are harmless inside a longer name: \"a..b\" and \"..x\" pass, while a path
    // component that is exactly \"..\" is refused below.
    EXPECT_NO_THROW(verifyArchiveListing(entriesNamed(
        {"Tonwick.app/", "Tonwick.app/Contents/a..b", "Tonwick.app/Contents/..x", "Tonwick.app/.hidden"})));
    // The name with a zero byte is given its length, 15, because a plain C string would end at
    // that byte and leave the acceptable \"Tonwick.app/a\".
    const QByteArray refused[] = {
        "/Tonwick.app/x",
        "../Tonwick.app/x",
        "Tonwick.app/../../x",
        "Tonwick.app/Contents/..",
        "Tonwick.app\\x",
        "Tonwick.app/a\rb",
        "Tonwick.app/a\nb",
        "Tonwick.app/a\tb",
        QByteArray("Tonwick.app/a\0b", 15),
        "Tonwick.app/\x7f",
        ".",
        "./",
        "Tonwick.app/./x",
        "Tonwick.app/.",
        "Tonwick.app//x",
        "Tonwick.app//",
        "",
        "/",
    };
    // Each name follows an acceptable entry, so the check has to look past the first one.
    for (const QByteArray& name : refused) {
        try {
            verifyArchiveListing(entriesNamed({"Tonwick.app/", name}));
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const QorvelManagedInstallError& error) {
            EXPECT_EQ(error.errorCase(), QorvelManagedInstallError::unsafeArchive);
        }
    }
    // An archive that lists nothing is refused as well.
    EXPECT_THROW(verifyArchiveListing({}), QorvelManagedInstallError);
}

class ArchiveFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These 3145733 bytes are no whole number of mebibytes, so a reader that works in blocks
        // of that size also meets a short last one.
        file.write(QByteArray(3 * 1048576 + 5, 'x'));
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    const QString folder = test::testRoot() + "/checksum";
    const QString path = folder + "/release.zip";
};

TEST_F(ArchiveFile, ChecksIgnoringCaseAndStopsWhenCancelled) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray actual = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    // toHex() gives lower-case digits, so the upper-case text proves that case is ignored.
    EXPECT_NO_THROW(verifyArchiveChecksum(QUrl::fromLocalFile(path), QString::fromLatin1(actual).toUpper()));
    QByteArray wrong = actual;
    // The first digit becomes a different but valid hex digit, so the text stays well formed and
    // only its value is wrong.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    try {
        verifyArchiveChecksum(QUrl::fromLocalFile(path), QString::fromLatin1(wrong));
        ADD_FAILURE() << "a wrong checksum passed";
    } catch (const QorvelSelfUpdaterError& error) {
        EXPECT_EQ(error.errorCase(), QorvelSelfUpdaterError::checksum);
    }
    // The stop is requested before the call and the checksum is right, so only the cancellation
    // can explain the exception.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(
        verifyArchiveChecksum(QUrl::fromLocalFile(path), QString::fromLatin1(actual), stop.get_token()),
        CancellationError);
    // A file that cannot be read must not be reported as a wrong checksum.
    EXPECT_THROW(
        verifyArchiveChecksum(QUrl::fromLocalFile(folder + "/missing.zip"), QString::fromLatin1(actual)),
        std::filesystem::filesystem_error);
}

TEST(MinimumSystem, ReadsTheLeadingNumbers) {
    struct Case {
        const char* text;
        std::optional<SystemVersion> version;
    };
    const Case cases[] = {
        {"2.36", SystemVersion{2, 36, 0}},
        {"2.36.1.9", SystemVersion{2, 36, 1}},
        {"3", SystemVersion{3, 0, 0}},
        {"2..36", SystemVersion{2, 36, 0}},
        {"x.2.y.36", SystemVersion{2, 36, 0}},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"..", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSystemVersion(c.text), c.version) << c.text;
    EXPECT_TRUE(parseSystemVersion(runningSystemVersion()));
}

TEST(MinimumSystem, RefusesABundleForANewerSystem) {
    const QString folder = test::testRoot() + "/minimum";
    // Writes the bundle anew with the given minimum and returns the error case, or nothing when
    // the check accepts it.
    const auto outcome =
        [&](std::optional<QString> minimum) -> std::optional<QorvelManagedInstallError::Case> {
        test::writeBundle(folder + "/Tonwick.app", {.minimumSystemVersion = minimum});
        try {
            verifyMinimumSystem(QFile::encodeName(folder + "/Tonwick.app"));
            return std::nullopt;
        } catch (const QorvelManagedInstallError& error) {
            return error.errorCase();
        }
    };
    const SystemVersion running = *parseSystemVersion(runningSystemVersion());
    // On a system 2.36 this gives \"2.37\", and the whole-number case below gives \"3\"; both are
    // just above the running version.
    const QString next = QString("%1.%2").arg(running[0]).arg(running[1] + 1);
    EXPECT_EQ(outcome(next), QorvelManagedInstallError::unsupportedSystem);
    EXPECT_EQ(outcome(QString::number(running[0] + 1)), QorvelManagedInstallError::unsupportedSystem);
    // A minimum equal to the running version is met.
    EXPECT_EQ(outcome(runningSystemVersion()), std::nullopt);
    // A bundle without a minimum, or with one that holds no number, is not held back.
    EXPECT_EQ(outcome(std::nullopt), std::nullopt);
    EXPECT_EQ(outcome("newest"), std::nullopt);
    QDir(folder).removeRecursively();
}

} // namespace
} // namespace tonwick::QorvelSelfUpdater
