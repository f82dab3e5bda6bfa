#pragma once
// Update preparation: a release record's archive downloaded from trusted addresses only, checked and
// unpacked in a private temporary folder into a verified bundle, without touching the installed
// application.

#include "platform/http/HttpProfile.h"
#include "update/selfupdater/QorvelPreparedApp.h"
#include "update/selfupdater/SealTrust.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <stop_token>

namespace tonwick::QorvelSelfUpdater {

// Every redirect hop of a download is followed only to a trusted release URL.
bool allowRedirect(const QUrl& target);

// The release an update is prepared from, and the bundle identifier it must carry.
struct ManagedAppRelease {
    QString version;
    QUrl downloadURL;
    QString sha256;
    QString bundleID;
};

// How a preparation downloads and what it trusts.
struct PreparationSetup {
    HttpProfile session = HttpProfile::releaseDownload(allowRedirect);
    std::function<void(double fraction)> progress;
    SealTrust trust = SealTrust::builtIn();
};

// Downloads, checks and unpacks the release, in this order: trusted address and well-formed checksum
// (QorvelManagedInstallError::invalidRelease, before any folder is made); the update folder; the download
// with `session`, whose redirect rule becomes allowRedirect on at most 5 hops; a 200 answer from a trusted
// final address (QorvelSelfUpdaterError::download); the checksum (checksum); harmless entry names, one
// bundle at the top of the archive that is no link, links that stay inside it, an intact seal
// (QorvelManagedInstallError::unsafeArchive); a seal by a key `trust` holds for defaultTeamID
// (badSignature); the bundle identifier and version (wrongApp); the minimum system (unsupportedSystem).
// Transport, file-system and cancellation errors propagate unchanged. On any failure the update folder is
// gone before the error leaves. `progress` gets the fraction downloaded when the length is known.
QCoro::Task<QorvelPreparedApp> prepareManagedApp(ManagedAppRelease release, PreparationSetup setup = {},
                                                 std::stop_token token = {});

} // namespace tonwick::QorvelSelfUpdater
