/*
 * Turns an error case into its fixed user text and stores that text twice, as a QString for the
 * interface and as UTF-8 bytes for what(). Both constructors take the same path: keep the case,
 * look up its text with the matching describe overload, convert it. The work is done once at
 * construction, so reading an error later converts nothing.
 */
#include "update/selfupdater/SelfUpdaterErrors.h"

namespace tonwick {
namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a case is added. A value outside the enumeration falls through to the empty text.
QString describe(QorvelManagedInstallError::Case errorCase) {
    switch (errorCase) {
    case QorvelManagedInstallError::invalidRelease:
        return "The release URL or checksum is not valid.";
    case QorvelManagedInstallError::unsafeArchive:
        return "The download does not contain a safe app archive.";
    case QorvelManagedInstallError::appRunning:
        return "Close the app before updating. Your work will not be interrupted.";
    case QorvelManagedInstallError::appStore:
        return "This copy is managed by a package manager. Update it there.";
    case QorvelManagedInstallError::destinationChanged:
        return "The installed app changed. Refresh and try again.";
    case QorvelManagedInstallError::backupExists:
        return "A recovery backup already exists beside the app. Restore or move it before retrying.";
    case QorvelManagedInstallError::busy:
        return "Another installation is already in progress.";
    case QorvelManagedInstallError::unsupportedSystem:
        return "This release requires a newer version of Linux.";
    }
    return {};
}

// Chosen by overload on the enumeration type, so the two error kinds cannot pick up each other's
// texts. A new case needs its text here, or its message is empty.
QString describe(QorvelSelfUpdaterError::Case errorCase) {
    switch (errorCase) {
    case QorvelSelfUpdaterError::download:
        return "The update could not be downloaded.";
    case QorvelSelfUpdaterError::checksum:
        return "The downloaded update did not match its published checksum.";
    case QorvelSelfUpdaterError::unpack:
        return "The downloaded update could not be opened.";
    case QorvelSelfUpdaterError::notFound:
        return "The downloaded package did not contain the app.";
    case QorvelSelfUpdaterError::badSignature:
        return "The update was not signed by Qorvel.";
    case QorvelSelfUpdaterError::wrongApp:
        return "The downloaded update is for a different app or version.";
    case QorvelSelfUpdaterError::readOnlyLocation:
        return "Move the app to a folder you can write to before updating.";
    }
    return {};
}

} // namespace

// Members are initialised in the order of their declaration, which lets message_ read the argument
// and utf8_ read the finished message_.
QorvelManagedInstallError::QorvelManagedInstallError(Case errorCase)
    : case_(errorCase)
    , message_(describe(errorCase))
    , utf8_(message_.toStdString()) {}

// Relies on the same declaration order: utf8_ is built from message_, so message_ must stay
// declared before it.
QorvelSelfUpdaterError::QorvelSelfUpdaterError(Case errorCase)
    : case_(errorCase)
    , message_(describe(errorCase))
    , utf8_(message_.toStdString()) {}

} // namespace tonwick
