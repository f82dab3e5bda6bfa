#pragma once
// The one-step self-update: the running application downloads, checks and unpacks a release itself and
// hands it to a swap script that relaunches the new version, optionally reopening a document. The caller
// quits the application as soon as it returns, as after scheduleSelfUpdate.

#include "platform/http/HttpProfile.h"
#include "update/selfupdater/SealTrust.h"
#include "update/selfupdater/SelfUpdateSchedule.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

namespace tonwick::QorvelSelfUpdater {

// The release a one-step install fetches and where it works.
struct OneStepUpdate {
    QString version;
    QUrl downloadURL;
    // Absent or empty: the seal alone vouches for the archive.
    std::optional<QString> sha256;
    QString teamID;
    QString temporaryName;
    // The document the relaunched application opens.
    std::optional<QUrl> reopening;
};

// In this order:
// - the installed bundle's location (checkOneStepLocation: QorvelSelfUpdaterError::readOnlyLocation) and a
//   trusted download address (QorvelManagedInstallError::invalidRelease);
// - the work folder "<temporaryName>-<process id>" in the temporary folder, replacing what is there and made
//   private; temporaryName must be one plain name (std::invalid_argument otherwise);
// - the download into "update.zip" (downloadRelease: download);
// - when sha256 is given and not empty, the archive's checksum (checksum);
// - the archive unpacked into "unpacked" (unpack), its first bundle in listing order (notFound), sealed by a
//   key `trust` holds for teamID (badSignature) with the installed identifier and `version` (wrongApp);
// - the swap script "<work folder>.sh", started with the bundle as "$1", the installed bundle as "$2" and
//   the path of `reopening` as "$3", which relaunches the application with it.
// Everything made is removed on any failure; transport, file-system, launch and cancellation errors pass
// through.
QCoro::Task<> install(OneStepUpdate update, HttpProfile session, SealTrust trust = SealTrust::builtIn(),
                      InstalledApp installed = InstalledApp::running(), std::stop_token token = {});

} // namespace tonwick::QorvelSelfUpdater
