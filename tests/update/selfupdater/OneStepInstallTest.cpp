/*
 * Runs an install from download to relaunch against a scripted HTTPS server. A test seals and zips
 * a bundle, queues it as the server's answer and calls the fixture's install(), which runs the
 * coroutine to its end and turns the result into text. The relaunch and the final cleanup may come
 * after that call returns, so the success tests poll for them, while the refusals check the disk
 * at once. Archives are built outside the temporary folder, because the tests compare that
 * folder's whole contents.
 */
#include "update/selfupdater/OneStepInstall.h"
#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/Digest.h"
#include "platform/files/LocalPath.h"
#include "support/HttpsTestRig.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"
#include "support/ZipWriter.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/PrepareManagedApp.h"
#include "update/selfupdater/ReleaseTrust.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tonwick {
namespace {

using namespace QorvelSelfUpdater;
using test::messageOf;
using test::ScriptedAnswer;

const QString teamID = QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
const QUrl releaseURL("https://downloads.larkmoor.org/utilities/tonwick/2.0/Tonwick-2.0.zip");

// Gives 64 lower-case hex digits, two for each of the digest's 32 bytes.
QString checksumOf(const QByteArray& bytes) {
    return QString::fromLatin1(digestOf(bytes, DigestAlgorithm::sha256).toHex());
}

QUrl urlOf(const QString& path) {
    return fileUrlFromPathBytes(QFile::encodeName(path));
}

// The running copy (1.0) in a folder of TMPDIR, whose process has ended, and the release server.
class OneStepInstall : public ::testing::Test {
public:
    // Fills in running here rather than in its declaration, so that the bundle it names is on disk
    // first. A refusal case may still replace its fields afterwards.
    void SetUp() override {
        test::writeRecordingBundle(installed, identifier, "1.0");
        running = {urlOf(installed), identifier, test::endedProcessID(), test::exchangeHelper()};
    }
    // The fixtures lie outside the temporary folder and need a removal of their own.
    void TearDown() override {
        test::emptyTemporaryFolder();
        QDir(fixtures).removeRecursively();
    }

    // A recording bundle of the version, sealed with `key` for the build's team, zipped at the top.
    QByteArray sealedArchive(const QString& version, const Ed25519PrivateKey& key) {
        // The counter gives each bundle a fresh folder, one-step/1, then one-step/2, so that no
        // file of an earlier bundle gets into a later seal or archive.
        const QString bundle = fixtures + "/" + QString::number(++made) + "/Tonwick.app";
        test::writeRecordingBundle(bundle, identifier, version);
        // Sealing follows the last change to the bundle and precedes zipping, so that the seal
        // covers the finished files and is itself in the archive.
        sealBundle(QFile::encodeName(bundle), key, teamID);
        test::ZipWriter writer;
        writer.addTree(bundle, "Tonwick.app");
        return writer.finish();
    }
    // Uses the key whose trust install() passes, so such an archive gets past the signature check.
    QByteArray sealedArchive(const QString& version = "2.0") { return sealedArchive(version, sealKey.key); }

    // What the install threw, or "nothing".
    std::string install(std::optional<QString> sha256, QUrl url = releaseURL,
                        std::optional<QUrl> reopening = std::nullopt,
                        QString temporaryName = "Tonwick-update") {
        // Gives the task, which returns nothing, a value for waitForOutcome to hold. An exception
        // passes through the co_await unchanged.
        auto finished = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            co_await std::move(task);
            co_return true;
        };
        // The requested version is fixed at 2.0, so a case about another version has to change the
        // archive.
        const auto outcome = test::waitForOutcome(finished(QorvelSelfUpdater::install(
            {"2.0", url, std::move(sha256), teamID, temporaryName, std::move(reopening)},
            rig.configuration().applyTo(HttpProfile::releaseDownload(allowRedirect)), sealKey.trust,
            running)));
        // Rethrowing inside thrownBy turns the stored error into the same text that messageOf
        // gives, so results compare as plain strings.
        return test::thrownBy([&] {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
        });
    }

    // Returns as soon as the folder is empty and gives up after 30 seconds.
    bool awaitEmptyTemporaryFolder() {
        return QTest::qWaitFor([] { return test::folderEntries(test::temporaryFolder()).isEmpty(); }, 30000);
    }

    const QString fixtures = test::testRoot() + "/one-step";
    // Lies in the temporary folder, so "Applications" shows up in its entries and is the one name
    // a clean refusal leaves there.
    const QString applications = test::temporaryFolder() + "/Applications";
    const QString installed = applications + "/Tonwick.app";
    const QString identifier = test::uniqueBundleID();
    const test::SealKey sealKey = test::newSealKey(teamID);
    test::HttpsTestRig rig{{"larkmoor.org", "*.larkmoor.org"}};
    InstalledApp running;
    int made = 0;
    // What the refusal cases change.
    std::optional<QString> checksum;
    // The default is the good address; install() takes it as an argument, and only the refusal
    // test passes this member on.
    QUrl url = releaseURL;
    QString temporaryName = "Tonwick-update";
};

TEST_F(OneStepInstall, SwapsInTheVerifiedBundleAndRelaunchesItWithTheDocument) {
    // A work folder of an earlier attempt is replaced.
    const QString stale = test::temporaryFolder() + "/Tonwick-update-" + QString::number(running.processID);
    ASSERT_TRUE(QDir().mkpath(stale + "/unpacked/Old.app"));
    // The leading dash, the quotes and the space check that the path arrives as one unaltered
    // argument and is not split or taken for an option. Only its folder is created, not the
    // document.
    const QString document = test::testRoot() + "/Documents/-My \"Report\".json";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(document).path()));
    const QByteArray archive = sealedArchive();
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, archive));

    // The digest is passed in upper case, so the comparison has to ignore case.
    ASSERT_EQ(install(checksumOf(archive).toUpper(), releaseURL, urlOf(document)), "nothing");
    EXPECT_EQ(test::awaitRelaunchRecord(installed), (QStringList{"2.0", document}));
    EXPECT_EQ(test::bundleVersion(installed), "2.0");
    // With the installed copy out of the way, whatever remains in the temporary folder was left by
    // the install.
    ASSERT_TRUE(QDir(applications).removeRecursively());
    EXPECT_TRUE(awaitEmptyTemporaryFolder())
        << test::folderEntries(test::temporaryFolder()).join(", ").toStdString();
}

TEST_F(OneStepInstall, AnAbsentOrEmptyChecksumLeavesTheCheckToTheSeal) {
    for (const std::optional<QString>& checksum : {std::optional<QString>(), std::optional<QString>("")}) {
        // The end of the previous round removed the bundle, so each round starts from a newly
        // written 1.0.
        test::writeRecordingBundle(installed, identifier, "1.0");
        rig.server.enqueue(ScriptedAnswer::respond(200, {}, sealedArchive()));
        ASSERT_EQ(install(checksum), "nothing");
        // No document was passed, so the record holds the version and no argument.
        EXPECT_EQ(test::awaitRelaunchRecord(installed), QStringList{"2.0"});
        // Both rounds use the same temporary name and process id, hence the same work folder.
        // Waiting for it to go keeps the first round's cleanup from touching the second round's
        // files.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return test::folderEntries(test::temporaryFolder()) == QStringList{"Applications"}; },
            30000));
        // Otherwise the next round would write its 1.0 into the bundle this round installed.
        ASSERT_TRUE(QDir(installed).removeRecursively());
    }
}

// Here arrange gets the fixture itself. The lambdas are not members of it, which is why the
// fixture's members are public.
struct Refusal {
    const char* label;
    std::function<void(OneStepInstall&)> arrange;
    std::string thrown;

    friend void PrintTo(const Refusal& value, std::ostream* out) { *out << value.label; }
};

class OneStepInstallRefusal : public OneStepInstall, public ::testing::WithParamInterface<Refusal> {};

// The entries are compared without waiting, so a refused install must have removed its work folder
// by the time it returns.
TEST_P(OneStepInstallRefusal, ThrowsItsErrorAndLeavesNothingBehind) {
    GetParam().arrange(*this);
    EXPECT_EQ(install(checksum, url, std::nullopt, temporaryName), GetParam().thrown);
    EXPECT_EQ(test::bundleVersion(installed), "1.0");
    EXPECT_EQ(test::folderEntries(test::temporaryFolder()), QStringList{"Applications"});
}

// The first three cases queue no answer, as they are refused for their arguments and not for
// anything the server sends.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneStepInstallRefusal,
    ::testing::Values(
        Refusal{"Translocated",
                [](OneStepInstall& f) {
                    // section() drops the last path component, so the moved copy lies inside
                    // Applications and adds no entry to the temporary folder. The copy at
                    // installed stays 1.0 for the test to check.
                    const QString moved = f.installed.section('/', 0, -2) + "/AppTranslocation/Tonwick.app";
                    test::writeRecordingBundle(moved, test::uniqueBundleID(), "1.0");
                    f.running.bundle = urlOf(moved);
                },
                messageOf(QorvelSelfUpdaterError::readOnlyLocation)},
        Refusal{"UntrustedAddress",
                [](OneStepInstall& f) { f.url = QUrl("https://downloads.example.test/T.zip"); },
                messageOf(QorvelManagedInstallError::invalidRelease)},
        Refusal{"NameThatIsAPath", [](OneStepInstall& f) { f.temporaryName = "../Tonwick"; },
                "invalid_argument"},
        Refusal{"NotFound", [](OneStepInstall& f) { f.rig.server.enqueue(ScriptedAnswer::respond(404)); },
                messageOf(QorvelSelfUpdaterError::download)},
        Refusal{"RedirectToAnUntrustedHost",
                [](OneStepInstall& f) {
                    f.rig.server.enqueue(
                        ScriptedAnswer::respond(302, {{"Location", "https://downloads.example.test/T.zip"}}));
                },
                messageOf(QorvelSelfUpdaterError::download)},
        Refusal{"ChecksumDiffers",
                [](OneStepInstall& f) {
                    f.rig.server.enqueue(ScriptedAnswer::respond(200, {}, f.sealedArchive()));
                    // Has the length of a SHA-256 digest in hex, so it is refused for its value
                    // and not for its form.
                    f.checksum = QString(64, '0');
                },
                messageOf(QorvelSelfUpdaterError::checksum)},
        Refusal{"NoZipArchive",
                [](OneStepInstall& f) {
                    // No checksum is set, so the body gets as far as unpacking.
                    f.rig.server.enqueue(ScriptedAnswer::respond(200, {}, "not a zip archive"));
                },
                messageOf(QorvelSelfUpdaterError::unpack)},
        Refusal{"DotEntryLinkingToASealedBundle",
                [](OneStepInstall& f) {
                    // The bundle behind the link has the right identifier, version and seal. If
                    // the "." entry replaced the unpack folder by a link, every later check would
                    // pass on files that did not come from the archive.
                    const QString elsewhere = f.fixtures + "/elsewhere";
                    test::writeRecordingBundle(elsewhere + "/Tonwick.app", f.identifier, "2.0");
                    sealBundle(QFile::encodeName(elsewhere + "/Tonwick.app"), f.sealKey.key, teamID);
                    test::ZipWriter writer;
                    writer.addLink(".", QFile::encodeName(elsewhere));
                    f.rig.server.enqueue(ScriptedAnswer::respond(200, {}, writer.finish()));
                },
                messageOf(QorvelSelfUpdaterError::unpack)},
        Refusal{"NoBundleInside",
                [](OneStepInstall& f) {
                    test::ZipWriter writer;
                    // A valid archive that unpacks without trouble; its folder merely lacks the
                    // .app ending.
                    writer.addFile("Tonwick/README", "no bundle here");
                    f.rig.server.enqueue(ScriptedAnswer::respond(200, {}, writer.finish()));
                },
                messageOf(QorvelSelfUpdaterError::notFound)},
        Refusal{"SealedByAnUntrustedKey",
                [](OneStepInstall& f) {
                    // The team is the same and only the key differs, so the refusal rests on the
                    // key alone.
                    const test::SealKey other = test::newSealKey(teamID);
                    f.rig.server.enqueue(ScriptedAnswer::respond(200, {}, f.sealedArchive("2.0", other.key)));
                },
                messageOf(QorvelSelfUpdaterError::badSignature)},
        Refusal{"AnotherVersion",
                [](OneStepInstall& f) {
                    // Sealed by the accepted key, so the signature holds and the version is what
                    // differs: 2.1 where 2.0 was asked for.
                    f.rig.server.enqueue(ScriptedAnswer::respond(200, {}, f.sealedArchive("2.1")));
                },
                messageOf(QorvelSelfUpdaterError::wrongApp)}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace tonwick
