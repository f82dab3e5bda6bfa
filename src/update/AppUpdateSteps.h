#pragma once
// The self-updater steps the update checker runs unless it is given others: the preparation of an accepted
// release with the release download's HTTP profile and the built-in seal keys, without progress report.

#include "update/PublicAppRelease.h"
#include "update/selfupdater/QorvelPreparedApp.h"

#include <QCoroTask>
#include <QString>

#include <stop_token>

namespace tonwick {

QCoro::Task<QorvelPreparedApp> defaultPrepareUpdate(PublicAppRelease release, QString bundleID,
                                                    std::stop_token token);

} // namespace tonwick
