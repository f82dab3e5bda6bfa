#pragma once
// The self-updater steps the update checker runs unless it is given others: the preparation of an accepted
// release with the release download's HTTP profile and the built-in seal keys, without progress report, and
// the hand-over to the swap script, which relaunches the application.

#include "update/PublicAppRelease.h"
#include "update/selfupdater/QorvelPreparedApp.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <stop_token>

namespace tonwick {

QCoro::Task<QorvelPreparedApp> defaultPrepareUpdate(PublicAppRelease release, QString bundleID,
                                                    std::stop_token token);

void defaultScheduleUpdate(const QorvelPreparedApp& update, const std::function<bool()>& shouldSchedule);

} // namespace tonwick
