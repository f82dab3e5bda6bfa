/*
 * Tests the seal of an application bundle, a signed manifest in Contents/_CodeSignature that lists
 * what the bundle holds. The fixture writes a bundle sealed with a new key; the tests then change
 * the bundle or the requirement and compare the reason that checkBundleSeal() throws, mostly
 * through failure(). verifySignature() is called beside it, because it reports the same refusals
 * as QorvelSelfUpdaterError. Further tests cover what sealBundle() refuses to seal and how
 * SealTrust parses its text of teams and keys.
 */
#include "update/selfupdater/BundleSeal.h"

#include "BundleFixtures.h"
#include "SealFixtures.h"
#include "platform/files/LocalFolder.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/BundleSignature.h"
#include "update/selfupdater/SealError.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace tonwick::QorvelSelfUpdater {
namespace {

using ::testing::HasSubstr;

const QString bundleID = "org.larkmoor.tonwick";

QByteArray readBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Writing in place keeps the mode of an existing file, so a case that rewrites an executable
// changes its bytes but not its executable bit.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// QFile::link() does not overwrite, so the old link has to go first. The target is stored as
// given, and a relative one counts from the link's own folder.
void replaceLink(const QString& link, const QString& target) {
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(target, link));
}

// Holds one bundle in a scratch folder. SetUp() and TearDown() are also called by the tests
// themselves, to start again from a fresh bundle within one test.
class BundleSeal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        test::writeSealedBundle(bundle, &sealKey.key);
    }
    // Names are raw bytes here, some of them no UTF-8, which QDir cannot remove.
    void TearDown() override { removeFolderTree(QFile::encodeName(folder)); }

    // The reason the full check gives, or the empty text when the bundle passes.
    std::string failure(const SealTrust& trust, const QString& teamID = test::testTeamID,
                        const QString& identifier = bundleID) const {
        // Only SealError is turned into text. An exception of another type leaves this method and
        // fails the test, so the cases also hold the check to its error type.
        try {
            checkBundleSeal(QFile::encodeName(bundle), SealRequirement{teamID, identifier, trust});
            return {};
        } catch (const SealError& error) {
            return error.what();
        }
    }
    std::string failure() const { return failure(sealKey.trust); }

    const QString folder = test::testRoot() + "/seal";
    const QString bundle = folder + "/Tonwick.app";
    const QString contents = bundle + "/Contents";
    // Made once for each test and not in SetUp(), so a bundle written again is sealed with the
    // same key and failure() still trusts it.
    const test::SealKey sealKey = test::newSealKey();
};

TEST_F(BundleSeal, ASealedBundlePassesBothChecks) {
    EXPECT_EQ(failure(), "");
    EXPECT_NO_THROW(verifySignature(QUrl::fromLocalFile(bundle), test::testTeamID, bundleID, sealKey.trust));
    // Without a requirement there is no team, identifier or key to compare with, and the manifest
    // is returned for a look at its contents.
    const SealManifest manifest = checkBundleSeal(QFile::encodeName(bundle), std::nullopt);
    EXPECT_EQ(manifest.bundleIdentifier, bundleID);
    EXPECT_EQ(manifest.teamID, test::testTeamID);
    EXPECT_EQ(manifest.version, "2.0");
    // A link is listed with its target as written, and its other values are zero, empty or false.
    const SealedItem link{"Contents/Helpers/tool", SealedItem::Type::link, 0, 0, {}, false,
                          "../Libraries/tool"};
    EXPECT_NE(std::ranges::find(manifest.items, link), manifest.items.end());
}

TEST_F(BundleSeal, AnyChangeToTheBundleBreaksTheSeal) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* reason;
    };
    // Each case pairs a change with a part of the reason it must give. The changes capture the
    // fixture by reference and run only in the loop below, on a bundle just written.
    const Case cases[] = {
        {"changed byte",
         [&] {
             QByteArray bytes = readBytes(contents + "/Resources/en.lproj/Strings.txt");
             // Replacing a byte leaves the size as it was, so the size cannot give the change
             // away.
             bytes[0] = 'J';
             writeBytes(contents + "/Resources/en.lproj/Strings.txt", bytes);
         },
         "\"Contents/Resources/en.lproj/Strings.txt\" differs"},
        {"appended byte",
         [&] { writeBytes(contents + "/MacOS/Tonwick", readBytes(contents + "/MacOS/Tonwick") + "\n"); },
         "\"Contents/MacOS/Tonwick\" differs"},
        {"added file", [&] { writeBytes(contents + "/Resources/extra.txt", "x"); },
         "\"Contents/Resources/extra.txt\" is not in the seal"},
        {"added folder", [&] { QDir().mkpath(contents + "/Plugins"); },
         "\"Contents/Plugins\" is not in the seal"},
        {"removed file", [&] { QFile::remove(contents + "/Resources/en.lproj/Strings.txt"); },
         "\"Contents/Resources/en.lproj/Strings.txt\" is missing"},
        {"removed empty folder", [&] { QDir().rmdir(contents + "/Resources/Empty"); },
         "\"Contents/Resources/Empty\" is missing"},
        {"executable bit cleared",
         [&] { QFile::setPermissions(contents + "/Libraries/tool", QFile::ReadOwner | QFile::WriteOwner); },
         "\"Contents/Libraries/tool\" differs"},
        {"executable bit set",
         [&] {
             // setPermissions() sets the whole mode and does not add to it, so these flags give
             // 0700.
             QFile::setPermissions(contents + "/Info.plist",
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         },
         "\"Contents/Info.plist\" differs"},
        {"read bit of others cleared",
         [&] { QFile::setPermissions(contents + "/Info.plist", QFile::ReadOwner | QFile::WriteOwner); },
         "\"Contents/Info.plist\" differs"},
        {"world-writable file",
         [&] {
             // The mode becomes 0606. The reason names the write bit instead of a difference from
             // the manifest, so that rule has to be applied ahead of the comparison.
             QFile::setPermissions(contents + "/Info.plist", QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ReadOther | QFile::WriteOther);
         },
         "\"Contents/Info.plist\" is writable by its group or by others"},
        {"group-writable folder",
         [&] {
             // The mode becomes 0770, and the same rule must hold for folders as for files.
             QFile::setPermissions(contents + "/Resources", QFile::ReadOwner | QFile::WriteOwner |
                                                                QFile::ExeOwner | QFile::ReadGroup |
                                                                QFile::WriteGroup | QFile::ExeGroup);
         },
         "\"Contents/Resources\" is writable by its group or by others"},
        {"link retargeted inside", [&] { replaceLink(contents + "/Helpers/tool", "../MacOS/Tonwick"); },
         "\"Contents/Helpers/tool\" differs"},
        {"link replaced by the file it named",
         [&] {
             // Reading through the path gives the same bytes as before, since the link named this
             // very file, so the change of type has to be noticed.
             QFile::remove(contents + "/Helpers/tool");
             QFile::copy(contents + "/Libraries/tool", contents + "/Helpers/tool");
         },
         "\"Contents/Helpers/tool\" differs"},
        {"file in the seal folder", [&] { writeBytes(contents + "/_CodeSignature/notes", "x"); },
         "does not belong in the seal folder"},
        {"signature removed", [&] { QFile::remove(contents + "/_CodeSignature/seal.sig"); },
         "the bundle has no seal"},
        {"signature truncated",
         [&] {
             const QString path = contents + "/_CodeSignature/seal.sig";
             // An Ed25519 signature has 64 bytes. One byte short, it is treated like any signature
             // that does not verify.
             writeBytes(path, readBytes(path).left(63));
         },
         "not signed by a key trusted"},
        {"signature oversized",
         [&] {
             const QString path = contents + "/_CodeSignature/seal.sig";
             // With 65 bytes the file is over its size limit, and the reason shows that it is
             // refused for that and not for a failed signature.
             writeBytes(path, readBytes(path) + '\0');
         },
         "larger than a seal file may be"},
        {"signature bit flipped",
         [&] {
             const QString path = contents + "/_CodeSignature/seal.sig";
             QByteArray signature = readBytes(path);
             // Exclusive or with 1 flips the lowest bit whatever the byte holds, so the signature
             // is certain to differ.
             signature[10] = static_cast<char>(signature[10] ^ 1);
             writeBytes(path, signature);
         },
         "not signed by a key trusted"},
        {"manifest edited to match a change",
         [&] {
             const QString path = contents + "/_CodeSignature/seal.json";
             // The edited manifest agrees with the bit cleared on the next line, but the signature
             // covers the manifest's bytes. The expected reason shows that the signature stops it,
             // not the comparison of items.
             writeBytes(path, readBytes(path).replace("\"executable\": true", "\"executable\": false"));
             QFile::setPermissions(contents + "/Libraries/tool", QFile::ReadOwner | QFile::WriteOwner);
         },
         "not signed by a key trusted"},
        {"bundle itself a link",
         [&] {
             // The sealed bundle is moved aside intact and a link takes its place, so the refusal
             // can only come from the link at the top.
             QDir().rename(bundle, folder + "/Real.app");
             QFile::link(folder + "/Real.app", bundle);
         },
         "cannot be read"},
    };
    for (const Case& c : cases) {
        // A fresh bundle for each case keeps the changes from piling up. Removing the folder first
        // matters, because a case may leave extra files, links or modes that writing over it would
        // not undo.
        TearDown();
        SetUp();
        c.change();
        EXPECT_THAT(failure(), HasSubstr(c.reason)) << c.name;
        // The updater's own entry point must refuse the same change, with its own error type.
        EXPECT_THROW(verifySignature(QUrl::fromLocalFile(bundle), test::testTeamID, bundleID, sealKey.trust),
                     QorvelSelfUpdaterError)
            << c.name;
    }
}

TEST_F(BundleSeal, OnlyAKeyTrustedForTheTeamAndTheExpectedIdentifierPass) {
    const test::SealKey otherTeam = test::newSealKey("OTHERTEAM2");
    // The right key, but entered for the wrong team.
    SealTrust keyForAnotherTeam;
    keyForAnotherTeam.add("OTHERTEAM2", sealKey.key.publicKey());
    // The first trust does not know the signing key. The second knows it only for OTHERTEAM2,
    // while the requirement asks for the test team. With OTHERTEAM2 required the signature passes,
    // and the team named inside the manifest is what gives the bundle away.
    EXPECT_THAT(failure(otherTeam.trust), HasSubstr("not signed by a key trusted"));
    EXPECT_THAT(failure(keyForAnotherTeam), HasSubstr("not signed by a key trusted"));
    EXPECT_THAT(failure(keyForAnotherTeam, "OTHERTEAM2"), HasSubstr("the seal names the team"));
    EXPECT_THAT(failure(sealKey.trust, test::testTeamID, "org.larkmoor.other"),
                HasSubstr("names the bundle identifier"));
    // Empty text parses to a trust without keys, which accepts no bundle.
    EXPECT_THAT(failure(SealTrust::parse("")), HasSubstr("not signed by a key trusted"));

    // The team has two keys here and the signing one is added last, so the check has to try more
    // than the first key of a team.
    SealTrust twoKeys = otherTeam.trust;
    twoKeys.add(test::testTeamID, test::newSealKey().key.publicKey());
    twoKeys.add(test::testTeamID, sealKey.key.publicKey());
    EXPECT_EQ(failure(twoKeys), "");

    try {
        verifySignature(QUrl::fromLocalFile(bundle), test::testTeamID, "org.larkmoor.other", sealKey.trust);
        ADD_FAILURE() << "another identifier passed";
    } catch (const QorvelSelfUpdaterError& error) {
        EXPECT_EQ(error.errorCase(), QorvelSelfUpdaterError::badSignature);
    }
    // Without an expected identifier the running application's is needed, and the test program has none.
    EXPECT_THROW(verifySignature(QUrl::fromLocalFile(bundle), test::testTeamID, std::nullopt, sealKey.trust),
                 QorvelSelfUpdaterError);
}

TEST_F(BundleSeal, AnUnsealedBundleFails) {
    // Removes the bundle SetUp() sealed, so that no seal is left over; a null key then writes the
    // bundle without one.
    TearDown();
    test::writeSealedBundle(bundle, nullptr);
    EXPECT_THAT(failure(), HasSubstr("the bundle has no seal"));
}

TEST_F(BundleSeal, SealingRefusesWhatNoSealAllows) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* reason;
    };
    // Link targets count from the link's folder. From Contents/Helpers, \"../../../Other.app\"
    // climbs to Contents, to the bundle and then to the folder beside it. From Contents, \"..\" is
    // the bundle itself, which is refused too.
    const Case cases[] = {
        {"absolute link", [&] { QFile::link("/usr/bin/ffmpeg", contents + "/Helpers/ffmpeg"); },
         "\"Contents/Helpers/ffmpeg\" is a link that leads outside the bundle"},
        {"link climbing out", [&] { QFile::link("../../../Other.app", contents + "/Helpers/other"); },
         "\"Contents/Helpers/other\" is a link that leads outside"},
        {"link to the bundle itself", [&] { QFile::link("..", contents + "/Root"); },
         "\"Contents/Root\" is a link that leads outside"},
        {"link climbing out through another link",
         [&] {
             // Here leads to Contents itself. Followed as the system does, \"Here/../../outside\"
             // goes to Contents, the bundle, the folder around it, and so out. Worked out on the
             // text alone, \"Here/..\" would cancel and the path would seem to end inside the
             // bundle, so links on the way have to be resolved.
             QFile::link(".", contents + "/Here");
             QFile::link("Here/../../outside", contents + "/Escape");
         },
         "\"Contents/Escape\" is a link that leads outside"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(contents + "/pipe").constData(), 0600), 0); },
         "\"Contents/pipe\" is a device, FIFO or socket"},
        {"set-user-id bit",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(contents + "/MacOS/Tonwick").constData(), 04755), 0); },
         "\"Contents/MacOS/Tonwick\" has a set-user-id"},
        {"hard link",
         [&] {
             // Both paths are equal names of one file, so the expected reason does not say which
             // of them is reported.
             ASSERT_EQ(::link(QFile::encodeName(contents + "/Libraries/tool").constData(),
                              QFile::encodeName(contents + "/Libraries/again").constData()),
                       0);
         },
         "is a hard link"},
        {"name that is not UTF-8",
         [&] {
             // The byte 0xff never occurs in UTF-8, so the name is put together from raw bytes and
             // opened with the system call instead of passing through QString.
             const int file =
                 ::open((QFile::encodeName(contents) + "/\xff").constData(), O_CREAT | O_WRONLY, 0644);
             ASSERT_GE(file, 0);
             ::close(file);
         },
         "not UTF-8"},
    };
    for (const Case& c : cases) {
        // The bundle starts unsealed and is changed before sealBundle() runs, so the refusal comes
        // from sealing and not from checking an older seal.
        TearDown();
        test::writeSealedBundle(bundle, nullptr);
        c.change();
        try {
            sealBundle(QFile::encodeName(bundle), sealKey.key, test::testTeamID);
            ADD_FAILURE() << c.name << ": sealed";
        } catch (const SealError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.reason)) << c.name;
        }
    }
}

TEST_F(BundleSeal, AChangeMadeAfterSealingThatNoSealAllowsIsRefusedToo) {
    // The reason is the link's target and not that the item is absent from the seal, so the rules
    // for links also hold while checking and come before the comparison with the manifest.
    QFile::link("/etc/passwd", contents + "/Resources/passwd");
    EXPECT_THAT(failure(), HasSubstr("leads outside the bundle"));
}

TEST(SealTrust, ParsesTeamsAndKeys) {
    // 64 hex digits make the 32 bytes of a key, so this text stands for 32 bytes of 0xaa.
    const std::string key(64, 'a');
    const SealTrust trust = SealTrust::parse("TEAMAAAAA1=" + key + ",TEAMBBBBB2=" + std::string(64, 'B') +
                                             ",TEAMAAAAA1=" + std::string(64, '0'));
    // A team named twice keeps both keys, in the order of the text.
    EXPECT_EQ(trust.keysFor("TEAMAAAAA1"),
              (std::vector<QByteArray>{QByteArray(32, '\xaa'), QByteArray(32, '\0')}));
    // Upper-case hex digits are accepted.
    EXPECT_EQ(trust.keysFor("TEAMBBBBB2"), std::vector<QByteArray>{QByteArray(32, '\xbb')});
    EXPECT_TRUE(trust.keysFor("TEAMCCCCC3").empty());
    EXPECT_TRUE(SealTrust::parse("").keysFor("TEAMAAAAA1").empty());
    // Each text breaks one rule: no equals sign, 63 digits, a lower-case team, a team that is too
    // short, a trailing comma, a space among the digits, and a letter that is no hex digit. The
    // last two still have 64 characters after the equals sign, so a check of the length alone
    // would let them through.
    const std::string malformed[] = {
        "TEAMAAAAA1",
        "TEAMAAAAA1=" + key.substr(1),
        "teamaaaaa1=" + key,
        "TEAM=" + key,
        "TEAMAAAAA1=" + key + ",",
        "TEAMAAAAA1= " + key.substr(1),
        "TEAMAAAAA1=" + key.substr(1) + "g",
    };
    for (const std::string& text : malformed)
        EXPECT_THROW(SealTrust::parse(text), std::invalid_argument) << text;
}

} // namespace
} // namespace tonwick::QorvelSelfUpdater
