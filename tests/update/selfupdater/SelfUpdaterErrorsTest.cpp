/*
 * Checks that the two updater error types carry fixed texts and compare by case. Each table row is
 * turned into an error and read back three ways: as its case, as a QString message and as the C
 * string from what(). A second test covers equality and use as a key in an unordered set.
 */
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace tonwick {
namespace {

TEST(SelfUpdaterErrors, EachCaseCarriesItsText) {
    // Rows pair a case with the exact text shown to users, so rewording a message in the error
    // class means changing its row here too.
    const std::pair<QorvelManagedInstallError::Case, const char*> installCases[] = {
        {QorvelManagedInstallError::invalidRelease, "The release URL or checksum is not valid."},
        {QorvelManagedInstallError::unsafeArchive, "The download does not contain a safe app archive."},
        {QorvelManagedInstallError::appRunning,
         "Close the app before updating. Your work will not be interrupted."},
        {QorvelManagedInstallError::appStore, "This copy is managed by a package manager. Update it there."},
        {QorvelManagedInstallError::destinationChanged, "The installed app changed. Refresh and try again."},
        {QorvelManagedInstallError::backupExists,
         "A recovery backup already exists beside the app. Restore or move it before retrying."},
        {QorvelManagedInstallError::busy, "Another installation is already in progress."},
        {QorvelManagedInstallError::unsupportedSystem, "This release requires a newer version of Linux."},
    };
    // The loop runs over the rows only, so a newly added case is tested once it has a row in the
    // table.
    for (const auto& [errorCase, text] : installCases) {
        const QorvelManagedInstallError error(errorCase);
        EXPECT_EQ(error.errorCase(), errorCase);
        EXPECT_EQ(error.message(), QString::fromUtf8(text));
        // EXPECT_STREQ compares the characters rather than the pointers, so what() must give the
        // same UTF-8 text as message().
        EXPECT_STREQ(error.what(), text);
    }
    const std::pair<QorvelSelfUpdaterError::Case, const char*> updaterCases[] = {
        {QorvelSelfUpdaterError::download, "The update could not be downloaded."},
        {QorvelSelfUpdaterError::checksum, "The downloaded update did not match its published checksum."},
        {QorvelSelfUpdaterError::unpack, "The downloaded update could not be opened."},
        {QorvelSelfUpdaterError::notFound, "The downloaded package did not contain the app."},
        {QorvelSelfUpdaterError::badSignature, "The update was not signed by Qorvel."},
        {QorvelSelfUpdaterError::wrongApp, "The downloaded update is for a different app or version."},
        {QorvelSelfUpdaterError::readOnlyLocation,
         "Move the app to a folder you can write to before updating."},
    };
    for (const auto& [errorCase, text] : updaterCases) {
        const QorvelSelfUpdaterError error(errorCase);
        EXPECT_EQ(error.errorCase(), errorCase);
        EXPECT_EQ(error.message(), QString::fromUtf8(text));
        EXPECT_STREQ(error.what(), text);
    }
}

TEST(SelfUpdaterErrors, EqualAndHashedByCase) {
    // Each side is a separate object, so equality has to come from the case and not from identity.
    EXPECT_EQ(QorvelSelfUpdaterError(QorvelSelfUpdaterError::download),
              QorvelSelfUpdaterError(QorvelSelfUpdaterError::download));
    EXPECT_NE(QorvelSelfUpdaterError(QorvelSelfUpdaterError::download),
              QorvelSelfUpdaterError(QorvelSelfUpdaterError::checksum));
    // Three errors go in, but two share the case busy, so the set keeps busy and appStore. This
    // needs a hash and an equality operator that both depend on the case.
    const std::unordered_set<QorvelManagedInstallError> errors = {
        QorvelManagedInstallError(QorvelManagedInstallError::busy),
        QorvelManagedInstallError(QorvelManagedInstallError::busy),
        QorvelManagedInstallError(QorvelManagedInstallError::appStore)};
    EXPECT_EQ(errors.size(), 2u);
}

} // namespace
} // namespace tonwick
