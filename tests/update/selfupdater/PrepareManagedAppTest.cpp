/*
 * Downloads a release archive from a scripted HTTPS server, has it verified and unpacked, and
 * checks the resulting folder or that none is left. Tests queue answers and call prepare(), which
 * reports an outcome with a value or an error rather than throwing; caseOf then picks out one
 * error type. On success the qorvel-apps folder belongs to the caller, and TearDown does not
 * remove it. A test that succeeds must therefore delete it, or a later check that no such folder
 * exists would fail.
 */
#include "update/selfupdater/PrepareManagedApp.h"

#include "BundleFixtures.h"
#include "InstallFixtures.h"
#include "SealFixtures.h"
#include "platform/Digest.h"
#include "platform/http/HttpError.h"
#include "platform/work/Cancellation.h"
#include "support/HttpsTestRig.h"
#include "support/TaskOutcome.h"
#include "support/TestEnvironment.h"
#include "support/ZipWriter.h"
#include "update/selfupdater/BundleSeal.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace tonwick::QorvelSelfUpdater {
namespace {

using test::ScriptedAnswer;

// The identifier prepare() asks for. A bundle with another one is refused even when its seal is
// made with the accepted key.
const QString bundleID = "org.larkmoor.tonwick";
const QUrl releaseURL("https://downloads.larkmoor.org/utilities/tonwick/2.0/Tonwick-2.0.zip");

QString teamID() {
    return QString::fromUtf8(defaultTeamID.data(), static_cast<qsizetype>(defaultTeamID.size()));
}

// Lower-case hex, 64 digits long; prepare() takes it as Latin-1 bytes, so callers convert it.
QString checksumOf(const QByteArray& bytes) {
    return QString::fromLatin1(digestOf(bytes, DigestAlgorithm::sha256).toHex());
}

// Gives no value both when nothing was thrown and when the error has another type. Comparing the
// result with an expected case then fails the test instead of dereferencing null.
template <typename Error>
std::optional<typename Error::Case> caseOf(const test::TaskOutcome<QorvelPreparedApp>& outcome) {
    const Error* error = outcome.errorAs<Error>();
    return error ? std::optional(error->errorCase()) : std::nullopt;
}

class PrepareManagedApp : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body without its folder.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(fixtures)); }
    void TearDown() override { QDir(fixtures).removeRecursively(); }

    // A bundle sealed for the build's team, changed by `edit` before sealing, zipped at the archive's top.
    QByteArray sealedArchive(const std::function<void(const QString& bundle)>& edit = {},
                             const Ed25519PrivateKey* key = nullptr) {
        // Each call gets its own numbered folder, prepare/1, prepare/2 and so on, so that a bundle
        // never contains files of an earlier one.
        const QString bundle = fixtures + "/" + QString::number(++made) + "/Tonwick.app";
        // Written without a key, because the seal that counts is made below, after edit has run.
        test::writeSealedBundle(bundle, nullptr);
        if (edit)
            edit(bundle);
        // Sealing after edit gives the changed bundle a matching seal, so a refusal concerns what
        // edit changed and not a broken seal. Without a key the fixture's own is used, the one
        // prepare() trusts.
        sealBundle(QFile::encodeName(bundle), key ? *key : sealKey.key, teamID());
        test::ZipWriter writer;
        writer.addTree(bundle, "Tonwick.app");
        return writer.finish();
    }

    test::TaskOutcome<QorvelPreparedApp> prepare(const QByteArray& checksum, QUrl url = releaseURL,
                                                 std::function<void(double)> progress = {},
                                                 std::stop_token token = {}) {
        // Version, identifier and trusted key are fixed here, so a test of another version,
        // identifier or key has to vary the archive. The call returns only when the task has
        // ended, so callbacks may refer to the caller's locals.
        return test::waitForOutcome(
            prepareManagedApp({"2.0", url, QString::fromLatin1(checksum), bundleID},
                              {rig.configuration().applyTo(HttpProfile::releaseDownload(allowRedirect)),
                               std::move(progress), sealKey.trust},
                              token));
    }

    // Serves the archive once and prepares it.
    test::TaskOutcome<QorvelPreparedApp> prepareServed(const QByteArray& archive) {
        // The checksum is that of the very bytes served, so the checksum test passes and a later
        // step decides the outcome.
        rig.server.enqueue(ScriptedAnswer::respond(200, {}, archive));
        return prepare(checksumOf(archive).toLatin1());
    }

    // Follows the temporary folder in force at the time of the call. Hidden and system entries are
    // listed too, so that a leftover of an unusual kind, such as a broken link, is not missed.
    static QStringList updateFolders() {
        return QDir(QDir::tempPath())
            .entryList({"qorvel-apps-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    const QString fixtures = test::testRoot() + "/prepare";
    int made = 0;
    // Besides serving the queued answers in order, the rig records the hosts tunnelled to and the
    // requests made, from which tests tell whether a redirect was followed.
    test::HttpsTestRig rig{{"larkmoor.org", "*.larkmoor.org"}};
    const test::SealKey sealKey = test::newSealKey(teamID());
};

TEST_F(PrepareManagedApp, UnpacksAVerifiedBundleInAPrivateFolder) {
    const QByteArray archive = sealedArchive();
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, archive));
    std::vector<double> fractions;
    // The upper-case digest must be accepted like the lower-case one.
    const auto outcome = prepare(checksumOf(archive).toUpper().toLatin1(), releaseURL,
                                 [&](double done) { fractions.push_back(done); });
    ASSERT_TRUE(outcome.value);
    const QorvelPreparedApp& prepared = *outcome.value;
    const QString directory = prepared.directory.toLocalFile();
    // Canonical paths are compared because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(QFileInfo(directory).dir().canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    // The name ends in a UUID of 8, 4, 4, 4 and 12 upper-case hex digits. The anchors rule out
    // anything before or after it.
    EXPECT_TRUE(QFileInfo(directory).fileName().contains(
        QRegularExpression("^qorvel-apps-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // No bit of the mask may be set: mode 0700 passes, while 0750 fails on the group's read and
    // execute bits.
    EXPECT_FALSE(QFileInfo(directory).permissions() & others);
    EXPECT_EQ(prepared.app.toLocalFile(), directory + "/unpacked/Tonwick.app");
    EXPECT_EQ(prepared.bundleID, bundleID);
    EXPECT_EQ(prepared.version, "2.0");
    // The downloaded archive stays beside the unpacked folder, and the caller removes both with
    // the directory.
    EXPECT_TRUE(QFileInfo(directory + "/release.zip").isFile());
    // Unpacking has to keep links as links and preserve the executable bit, or the bundle would
    // not be the one that was sealed.
    EXPECT_TRUE(QFileInfo(prepared.app.toLocalFile() + "/Contents/Helpers/tool").isSymLink());
    EXPECT_TRUE(QFileInfo(prepared.app.toLocalFile() + "/Contents/Libraries/tool").isExecutable());
    EXPECT_EQ(rig.proxy.tunnelledHosts(), QStringList{"downloads.larkmoor.org"});
    EXPECT_EQ(rig.server.requests().first().target, "/utilities/tonwick/2.0/Tonwick-2.0.zip");
    // Must be fatal, since back() on an empty vector is undefined.
    ASSERT_FALSE(fractions.empty());
    // Exact equality is fine here: the last report stands for the whole length, and a number
    // divided by itself is exactly 1.
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::ranges::all_of(fractions, [](double done) { return done >= 0 && done <= 1; }));
    QDir(directory).removeRecursively();
}

TEST_F(PrepareManagedApp, RefusesAnUntrustedAddressOrMalformedChecksumBeforeMakingAFolder) {
    // A well-formed checksum of 64 hex digits, so the cases that use it fail for their address:
    // plain http, another port, a user name, an untrusted host. The last two have a good address
    // and a checksum with 63 digits, or with 64 characters of which the last is no hex digit.
    const QByteArray good(64, 'a');
    const std::pair<const char*, QByteArray> cases[] = {
        {"http://downloads.larkmoor.org/utilities/tonwick/2.0/T.zip", good},
        {"https://downloads.larkmoor.org:8443/utilities/tonwick/2.0/T.zip", good},
        {"https://me@downloads.larkmoor.org/utilities/tonwick/2.0/T.zip", good},
        {"https://downloads.example.test/utilities/tonwick/2.0/T.zip", good},
        {"https://downloads.larkmoor.org/utilities/tonwick/2.0/T.zip", QByteArray(63, 'a')},
        {"https://downloads.larkmoor.org/utilities/tonwick/2.0/T.zip", QByteArray(63, 'a') + 'g'},
    };
    for (const auto& [url, checksum] : cases) {
        EXPECT_EQ(caseOf<QorvelManagedInstallError>(prepare(checksum, QUrl(url))),
                  QorvelManagedInstallError::invalidRelease)
            << url;
        // Checked in each round, so that a folder left behind is reported with the address that
        // caused it.
        EXPECT_TRUE(updateFolders().isEmpty()) << url;
    }
    // Covers all the rounds together: not one of them got as far as a request.
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

TEST_F(PrepareManagedApp, AcceptsPort443AndFollowsRedirectsToTrustedHosts) {
    const QByteArray archive = sealedArchive();
    // The redirect leads to a different host of the trusted domain, so the two tunnels recorded
    // below prove that it was followed. The first address spells out port 443, the default for
    // https, which must count as no other port.
    rig.server.enqueue(ScriptedAnswer::respond(
        302, {{"Location", "https://cdn.larkmoor.org/utilities/tonwick/2.0/Tonwick-2.0.zip"}}));
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, archive));
    const auto outcome =
        prepare(checksumOf(archive).toLatin1(),
                QUrl("https://downloads.larkmoor.org:443/utilities/tonwick/2.0/Tonwick-2.0.zip"));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(rig.proxy.tunnelledHosts(), (QStringList{"downloads.larkmoor.org", "cdn.larkmoor.org"}));
    QDir(outcome.value->directory.toLocalFile()).removeRecursively();
}

TEST_F(PrepareManagedApp, RefusesAnswersThatAreNotTheArchive) {
    const QByteArray archive = sealedArchive();
    const QByteArray checksum = checksumOf(archive).toLatin1();
    // The requests field tells how many requests the case may cause; a retry or a followed
    // redirect would add to it.
    struct Case {
        const char* name;
        QList<ScriptedAnswer> answers;
        qsizetype requests;
    };
    // The 503 answer carries the right archive, so its status alone must lead to the refusal. The
    // redirects each break one rule: host, port or scheme.
    const Case cases[] = {
        {"not found", {ScriptedAnswer::respond(404, {}, "missing")}, 1},
        {"server error", {ScriptedAnswer::respond(503, {}, archive)}, 1},
        {"redirect to an untrusted host",
         {ScriptedAnswer::respond(302, {{"Location", "https://downloads.example.test/Tonwick-2.0.zip"}})},
         1},
        {"redirect to another port",
         {ScriptedAnswer::respond(301, {{"Location", "https://cdn.larkmoor.org:8443/Tonwick-2.0.zip"}})},
         1},
        {"redirect to plain http",
         {ScriptedAnswer::respond(307, {{"Location", "http://cdn.larkmoor.org/Tonwick-2.0.zip"}})},
         1},
    };
    // The server's list of requests grows over the whole test, so the expected count is a running
    // total: 1 after the first case, 2 after the second, 5 at the end.
    qsizetype requests = 0;
    for (const Case& c : cases) {
        for (const ScriptedAnswer& answer : c.answers)
            rig.server.enqueue(answer);
        EXPECT_EQ(caseOf<QorvelSelfUpdaterError>(prepare(checksum)), QorvelSelfUpdaterError::download)
            << c.name;
        requests += c.requests;
        EXPECT_EQ(rig.server.requests().size(), requests) << c.name;
        EXPECT_TRUE(updateFolders().isEmpty()) << c.name;
    }
}

TEST_F(PrepareManagedApp, StopsAfterFiveRedirects) {
    // The first request is answered with hop0, and following hop0 to hop4 uses up the five
    // permitted redirects. The sixth answer, to hop5, is the one too many.
    for (int hop = 0; hop < 6; ++hop)
        rig.server.enqueue(ScriptedAnswer::respond(
            302, {{"Location", QByteArray("https://cdn.larkmoor.org/hop") + QByteArray::number(hop)}}));
    // The checksum only has to be well formed, as a malformed one would be refused before the
    // download.
    const auto outcome = prepare(QByteArray(64, '0'));
    // The error keeps its own HTTP type here, unlike a refused redirect target, which is reported
    // as a download error. The check is fatal because the next line dereferences the pointer.
    ASSERT_TRUE(outcome.errorAs<URLError>());
    EXPECT_EQ(outcome.errorAs<URLError>()->code(), URLError::Code::httpTooManyRedirects);
    EXPECT_TRUE(updateFolders().isEmpty());
}

TEST_F(PrepareManagedApp, RefusesAnArchiveThatDoesNotMatchItsChecksum) {
    const QByteArray archive = sealedArchive();
    QByteArray checksum = checksumOf(archive).toLatin1();
    // Changes one digit into another valid one, '0' into '1' and anything else into '0'. The
    // checksum stays well formed and is certain to differ.
    checksum[5] = checksum[5] == '0' ? '1' : '0';
    rig.server.enqueue(ScriptedAnswer::respond(200, {}, archive));
    EXPECT_EQ(caseOf<QorvelSelfUpdaterError>(prepare(checksum)), QorvelSelfUpdaterError::checksum);
    EXPECT_TRUE(updateFolders().isEmpty());
}

TEST_F(PrepareManagedApp, RefusesUnsafeArchives) {
    // Has a folder to itself, so that the case with a "." link can point to a folder whose only
    // entry is a properly sealed bundle.
    const QString sealed = fixtures + "/sealed/Tonwick.app";
    test::writeSealedBundle(sealed, &sealKey.key, teamID());
    struct Case {
        const char* name;
        std::function<void(test::ZipWriter&)> build;
    };
    // Puts a valid sealed bundle first, so the entry added by extra is the only reason to refuse.
    // The returned lambda copies extra, a parameter that is gone by the time it is called, whereas
    // sealed outlives all the cases.
    const auto withBundle = [&](std::function<void(test::ZipWriter&)> extra) {
        return [&sealed, extra](test::ZipWriter& writer) {
            writer.addTree(sealed, "Tonwick.app");
            extra(writer);
        };
    };
    // Link targets count from the folder the link lies in. For a link in Tonwick.app/Contents,
    // ".." is the bundle itself, "../.." the unpack folder and "../../.." the folder above that.
    const Case cases[] = {
        {"no entries", [](test::ZipWriter&) {}},
        {"dot-dot component",
         withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app/../../escaped", "x"); })},
        {"absolute name", withBundle([](test::ZipWriter& w) { w.addFile("/tmp/escaped", "x"); })},
        {"carriage return", withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app/a\rb", "x"); })},
        {"line feed", withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app/a\nb", "x"); })},
        {"escape character", withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app/\x1b[31m", "x"); })},
        {"backslash", withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app\\..\\escaped", "x"); })},
        {"a link, then a write through it",
         [](test::ZipWriter& w) {
             // The order matters: the link must be unpacked first for the next entry to be written
             // through it, to /tmp/escaped.
             w.addLink("Tonwick.app", "/tmp");
             w.addFile("Tonwick.app/escaped", "x");
         }},
        {"two bundles", withBundle([&sealed](test::ZipWriter& w) { w.addTree(sealed, "Second.app"); })},
        {"bundle in a subfolder",
         [&sealed](test::ZipWriter& w) { w.addTree(sealed, "release/Tonwick.app"); }},
        {"no bundle", [](test::ZipWriter& w) { w.addFile("README", "x"); }},
        {"bundle that is a link",
         [&sealed](test::ZipWriter& w) {
             // The real bundle is intact but has no .app ending, so the only candidate for the
             // bundle is the link.
             w.addTree(sealed, "Real");
             w.addLink("Tonwick.app", "Real");
         }},
        {"bundle that is a file", [](test::ZipWriter& w) { w.addFile("Tonwick.app", "x"); }},
        {"link leaving the bundle",
         withBundle([](test::ZipWriter& w) { w.addLink("Tonwick.app/Contents/x", "../../.."); })},
        {"absolute link",
         withBundle([](test::ZipWriter& w) { w.addLink("Tonwick.app/Contents/x", "/etc/passwd"); })},
        {"link to the bundle itself",
         withBundle([](test::ZipWriter& w) { w.addLink("Tonwick.app/Contents/x", ".."); })},
        {"link leaving through another link", withBundle([](test::ZipWriter& w) {
             // Resolving the target as text hides the escape: "here/.." cancels out, leaving
             // Contents/../outside, which is inside the bundle. On disk, here leads to Contents
             // itself, so the first ".." reaches Tonwick.app and the second the unpack folder, and
             // outside lies beyond the bundle.
             w.addLink("Tonwick.app/Contents/here", ".");
             w.addLink("Tonwick.app/Contents/x", "here/../../outside");
         })},
        {"file not in the seal",
         withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app/Contents/extra", "x"); })},
        {"unsealed bundle", [](test::ZipWriter& w) { w.addFile("Tonwick.app/Contents/Info.plist", "x"); }},
        {"dot entry linking to a folder with a sealed bundle",
         [&](test::ZipWriter& w) { w.addLink(".", QFile::encodeName(fixtures + "/sealed")); }},
        {"dot entry that is a file", withBundle([](test::ZipWriter& w) { w.addFile(".", "x"); })},
        {"dot entry that is a folder", withBundle([](test::ZipWriter& w) { w.addFolder("./"); })},
        {"dot component", withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app/./Contents/x", "x"); })},
        {"empty component",
         withBundle([](test::ZipWriter& w) { w.addFile("Tonwick.app//Contents/x", "x"); })},
        {"more entries than an update may hold", withBundle([](test::ZipWriter& w) {
             // The files are empty, so it is their number and not their size that is put to the
             // test.
             for (int index = 0; index < 20'000; ++index)
                 w.addFile("Tonwick.app/Contents/Resources/" + QByteArray::number(index), {});
         })},
    };
    for (const Case& c : cases) {
        test::ZipWriter writer;
        c.build(writer);
        // prepareServed sends the matching checksum, so these archives are refused for their
        // contents and not as a bad download.
        EXPECT_EQ(caseOf<QorvelManagedInstallError>(prepareServed(writer.finish())),
                  QorvelManagedInstallError::unsafeArchive)
            << c.name;
        EXPECT_TRUE(updateFolders().isEmpty()) << c.name;
    }
    // This is where the entry with an absolute name and the write through a link would have ended
    // up.
    EXPECT_FALSE(QFileInfo::exists("/tmp/escaped"));
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/escaped"));
    // The source bundle must still match its seal. This shows that no archive changed it through a
    // link, and that the cases were not refused merely because the bundle was bad from the start.
    EXPECT_NO_THROW(checkBundleSeal(QFile::encodeName(sealed), std::nullopt));

    rig.server.enqueue(ScriptedAnswer::respond(200, {}, "not a zip archive"));
    EXPECT_EQ(caseOf<QorvelManagedInstallError>(prepare(checksumOf("not a zip archive").toLatin1())),
              QorvelManagedInstallError::unsafeArchive);
}

// A small file system of its own as the temporary folder while the object lives.
class FullTemporaryFolder {
public:
    // The old TMPDIR is saved in the initializer list, before the body replaces it. A constructor
    // cannot end the test with a fatal assertion, so a failed mount is recorded and left for the
    // test to check through mounted().
    explicit FullTemporaryFolder(const QString& mountPoint)
        : mountPoint_(mountPoint)
        , previous_(qgetenv("TMPDIR")) {
        EXPECT_TRUE(QDir().mkpath(mountPoint));
        mounted_ = test::runProgram("/usr/bin/mount", {"-t", "tmpfs", "-o", "size=4m,mode=0700", "tmpfs",
                                                       QFile::encodeName(mountPoint).toStdString()});
        EXPECT_TRUE(mounted_);
        // Changes the variable for the whole process, so QDir::tempPath() names the small file
        // system until the destructor runs.
        qputenv("TMPDIR", QFile::encodeName(mountPoint));
    }
    // TMPDIR is put back first, so nothing more is sent to the file system about to go. The
    // unmount precedes rmdir, which cannot remove a mount point in use, and both happen before the
    // fixture deletes the folder around them.
    ~FullTemporaryFolder() {
        qputenv("TMPDIR", previous_);
        if (mounted_) {
            EXPECT_TRUE(test::runProgram("/usr/bin/umount", {QFile::encodeName(mountPoint_).toStdString()}));
        }
        QDir().rmdir(mountPoint_);
    }
    bool mounted() const { return mounted_; }

private:
    QString mountPoint_;
    QByteArray previous_;
    // Stays false when the mount fails, which keeps the destructor from unmounting something that
    // was never mounted.
    bool mounted_ = false;
};

TEST_F(PrepareManagedApp, AFullDiskFailsWithTheFileSystemsErrorAndLeavesNothing) {
    // The 3 MB archive fits the 4 MB file system, but not unpacked beside it; the 5 MB one not at all.
    const struct {
        // Shifted left by 20 bits below, so 3 stands for 3,145,728 bytes of content.
        int megabytes;
        // The part of the path that the error must name, which shows the step that ran out of
        // space: unpacking for 3 MB, the download itself for 5 MB.
        const char* failedPath;
    } cases[] = {{3, "/unpacked/Tonwick.app/"}, {5, "/release.zip"}};
    for (const auto& c : cases) {
        const QByteArray archive = sealedArchive([&](const QString& bundle) {
            test::writeBundleFile(bundle, "Contents/Resources/large", QByteArray(c.megabytes << 20, 'x'));
        });
        // Created anew in each round, so the second case starts with an empty file system. The
        // archive is already in memory by then and takes none of its space.
        const FullTemporaryFolder temporary(fixtures + "/full");
        ASSERT_TRUE(temporary.mounted());
        const auto outcome = prepareServed(archive);
        const auto* error = outcome.errorAs<std::filesystem::filesystem_error>();
        // The message is evaluated only when the check fails, and then tells what was thrown in
        // place of the expected error.
        ASSERT_NE(error, nullptr) << test::thrownBy([&] {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
        });
        const std::string message = error->what();
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        EXPECT_NE(message.find(c.failedPath), std::string::npos) << message;
        // Has to be checked while temporary is still alive, since unmounting would discard
        // whatever was left behind.
        EXPECT_TRUE(test::folderEntries(fixtures + "/full").isEmpty());
    }
}

TEST_F(PrepareManagedApp, RefusesBundlesThatAreNotThisReleaseOfTheApplication) {
    const test::SealKey otherKey = test::newSealKey(teamID());
    // Rewrites the bundle with other details before sealedArchive seals it, so the seal matches
    // the altered bundle. The returned lambda holds its own copy of info.
    const auto plist = [](test::BundleInfo info) {
        return [info](const QString& bundle) { test::writeBundle(bundle, info); };
    };
    EXPECT_EQ(caseOf<QorvelSelfUpdaterError>(prepareServed(sealedArchive({}, &otherKey.key))),
              QorvelSelfUpdaterError::badSignature);
    // Sealed with the accepted key, yet another identifier is reported as a bad signature and not
    // as the wrong application.
    EXPECT_EQ(caseOf<QorvelSelfUpdaterError>(prepareServed(
                  sealedArchive(plist({.identifier = "org.larkmoor.other", .version = "2.0"})))),
              QorvelSelfUpdaterError::badSignature);
    // "2.0.0" does not pass for "2.0": the version must match as written, not merely in value.
    EXPECT_EQ(caseOf<QorvelSelfUpdaterError>(
                  prepareServed(sealedArchive(plist({.identifier = bundleID, .version = "2.0.0"})))),
              QorvelSelfUpdaterError::wrongApp);
    // Identifier, version and seal are right, so only the required system version, far above the
    // running one, is left to refuse.
    EXPECT_EQ(caseOf<QorvelManagedInstallError>(prepareServed(sealedArchive(
                  plist({.identifier = bundleID, .version = "2.0", .minimumSystemVersion = "99.1"})))),
              QorvelManagedInstallError::unsupportedSystem);
    // One check at the end is enough, as a folder left by any of the four attempts would still be
    // there.
    EXPECT_TRUE(updateFolders().isEmpty());
}

TEST_F(PrepareManagedApp, AMinimumSystemWithoutANumberOrBelowTheRunningOnePasses) {
    // Covers values that do not parse fully as a version as well as plain numbers below the
    // running system; neither kind may block the update.
    for (const char* minimum : {"", "abc", "2.x.1", "1.0", "0"}) {
        const auto outcome = prepareServed(sealedArchive([minimum](const QString& bundle) {
            test::writeBundle(bundle,
                              {.identifier = bundleID, .version = "2.0", .minimumSystemVersion = minimum});
        }));
        ASSERT_TRUE(outcome.value) << minimum;
        // Each round succeeds and so leaves a folder that has to be removed.
        QDir(outcome.value->directory.toLocalFile()).removeRecursively();
    }
}

TEST_F(PrepareManagedApp, ReportsNoProgressWithoutALength) {
    const QByteArray archive = sealedArchive();
    // The answer has no Content-Length, and its body ends when the connection closes. The archive
    // still arrives whole and matches its checksum, but with no total there is no fraction to
    // report.
    rig.server.enqueue(ScriptedAnswer::closeEarly("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + archive));
    int reports = 0;
    const auto outcome = prepare(checksumOf(archive).toLatin1(), releaseURL, [&](double) { ++reports; });
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(reports, 0);
    QDir(outcome.value->directory.toLocalFile()).removeRecursively();
}

TEST_F(PrepareManagedApp, CancellingTheDownloadRemovesTheFolder) {
    const QByteArray archive = sealedArchive();
    // Sending the body in small pieces with pauses leaves part of the download outstanding when
    // the first progress report asks for the stop.
    rig.server.enqueue(
        ScriptedAnswer::respond(200, {}, archive).dripping(1024, std::chrono::milliseconds(20)));
    std::stop_source stop;
    // The stop is requested from inside the progress callback, so it is certain to come after the
    // download has begun and its folder exists.
    const auto outcome = prepare(
        checksumOf(archive).toLatin1(), releaseURL, [&](double) { stop.request_stop(); }, stop.get_token());
    // Cancelling must surface as its own error type, not as a failed download.
    EXPECT_TRUE(outcome.errorAs<CancellationError>());
    EXPECT_TRUE(updateFolders().isEmpty());
}

} // namespace
} // namespace tonwick::QorvelSelfUpdater
