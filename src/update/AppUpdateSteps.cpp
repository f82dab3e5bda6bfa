/*
 * Binds the update checker's two default steps to the self-updater, preparing with default options
 * and scheduling a swap that relaunches and activates the application.
 */
#include "update/AppUpdateSteps.h"

#include "update/selfupdater/PrepareManagedApp.h"
#include "update/selfupdater/SelfUpdateSchedule.h"

namespace tonwick {

QCoro::Task<QorvelPreparedApp> defaultPrepareUpdate(PublicAppRelease release, QString bundleID,
                                                    std::stop_token token) {
    using namespace QorvelSelfUpdater;
    // The release's notes are dropped here; only version, address and checksum travel on with the
    // bundle identifier.
    return prepareManagedApp({release.version, release.url, release.sha256, std::move(bundleID)}, {},
                             std::move(token));
}

void defaultScheduleUpdate(const QorvelPreparedApp& update, const std::function<bool()>& shouldSchedule) {
    using namespace QorvelSelfUpdater;
    scheduleSelfUpdate(update, AfterSwap::relaunch, RelaunchActivation::activate, shouldSchedule);
}

} // namespace tonwick
