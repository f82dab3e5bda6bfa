/*
 * Tests that verifyIdentity accepts a bundle only when the identifier and version in its
 * Info.plist equal the expected ones as text. Bundles are written below one folder that TearDown
 * removes, and identityOutcome turns a thrown error into a value that tables can compare. The
 * refusals here are wrongApp throughout, whether a value differs, is missing or cannot be read.
 */
#include "update/selfupdater/BundleIdentity.h"

#include "BundleFixtures.h"
#include "support/TestEnvironment.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace tonwick::QorvelSelfUpdater {
namespace {

// The case thrown, or none when the bundle passed.
std::optional<QorvelSelfUpdaterError::Case> identityOutcome(const QString& bundle, const QString& version,
                                                            const std::optional<QString>& identifier) {
    // Only QorvelSelfUpdaterError is turned into a value; an exception of another type escapes and
    // fails the test.
    try {
        verifyIdentity(QUrl::fromLocalFile(bundle), version, identifier);
        return std::nullopt;
    } catch (const QorvelSelfUpdaterError& error) {
        return error.errorCase();
    }
}

class BundleIdentity : public ::testing::Test {
protected:
    void TearDown() override { QDir(folder).removeRecursively(); }
    const QString folder = test::testRoot() + "/identity";
};

TEST_F(BundleIdentity, AcceptsOnlyTheExpectedIdentifierAndExactVersion) {
    const QString bundle =
        test::writeBundle(folder + "/Tonwick.app", {.identifier = "org.larkmoor.tonwick", .version = "2.0"});
    const QString id = "org.larkmoor.tonwick";
    EXPECT_NO_THROW(verifyIdentity(QUrl::fromLocalFile(bundle), "2.0", id));
    struct Case {
        const char* name;
        QString version;
        QString identifier;
    };
    // As numbers 2.0, 2.0.0 and 2 would be equal, but the texts differ and are refused. The
    // identifier is compared with regard to case.
    const Case refused[] = {
        {"longer version text", "2.0.0", id},
        {"shorter version text", "2", id},
        {"other version", "2.1", id},
        {"other identifier", "2.0", "org.larkmoor.other"},
        {"identifier in other case", "2.0", "org.larkmoor.Tonwick"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(identityOutcome(bundle, c.version, c.identifier), QorvelSelfUpdaterError::wrongApp)
            << c.name;
}

TEST_F(BundleIdentity, RefusesBundlesWithoutAReadableIdentity) {
    const QString id = "org.larkmoor.tonwick";
    EXPECT_EQ(identityOutcome(folder + "/Missing.app", "2.0", id), QorvelSelfUpdaterError::wrongApp);
    const QString noIdentifier =
        test::writeBundle(folder + "/NoIdentifier.app", {.identifier = std::nullopt, .version = "2.0"});
    EXPECT_EQ(identityOutcome(noIdentifier, "2.0", id), QorvelSelfUpdaterError::wrongApp);
    const QString noVersion =
        test::writeBundle(folder + "/NoVersion.app", {.identifier = id, .version = std::nullopt});
    EXPECT_EQ(identityOutcome(noVersion, "2.0", id), QorvelSelfUpdaterError::wrongApp);
    const QString garbled = test::writeBundle(folder + "/Garbled.app");
    // Overwrites the good property list with XML that breaks off inside a key. The old content is
    // truncated, so nothing of it is left to read.
    test::writeBundleFile(garbled, "Contents/Info.plist", "<plist><dict><key>");
    EXPECT_EQ(identityOutcome(garbled, "2.0", id), QorvelSelfUpdaterError::wrongApp);
}

TEST_F(BundleIdentity, WithoutAnExpectedIdentifierTheRunningApplicationsIsRequired) {
    // The test program runs outside a bundle, so it has no identifier to match.
    ASSERT_EQ(runningBundleIdentifier(), std::nullopt);
    const QString bundle = test::writeBundle(folder + "/Tonwick.app");
    // The version matches, so the refusal comes from the identifier: having none to compare with
    // must not count as a pass.
    EXPECT_EQ(identityOutcome(bundle, "2.0", std::nullopt), QorvelSelfUpdaterError::wrongApp);
}

} // namespace
} // namespace tonwick::QorvelSelfUpdater
