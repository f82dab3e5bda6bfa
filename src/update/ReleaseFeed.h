#pragma once
// The maker's release feed: "<feed base>/<product>/latest.json" over HTTPS, refused unless it is exactly
// the answer asked for, then validated as a release of the product.

#include "platform/http/HttpProfile.h"
#include "update/PublicAppRelease.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <stop_token>

namespace tonwick {

// The feed base of the build settings, ending with "/".
QUrl releaseFeedBaseURL();

// Bodies of this many bytes or more are refused.
inline constexpr qint64 releaseFeedBodyLimit = 64000;

// Fetches the product's record with a client of its own (no redirect followed, 20 s without data) and
// validates it (validateRelease). Throws QorvelSelfUpdaterError::download for an answer whose status is not
// 200, whose address is not the one asked for, or whose body reaches the limit; transport errors, the
// cancellation error and validation and JSON errors propagate unchanged. `profile` carries the route and
// trust (tests add their authority and proxy); its redirects are never followed.
QCoro::Task<PublicAppRelease> fetchLatestRelease(QString product, std::stop_token token = {},
                                                 HttpProfile profile = HttpProfile::releaseFeed(),
                                                 QUrl feedBase = releaseFeedBaseURL());

// The update checker's release fetch: fetchLatestRelease with the shipped feed.
QCoro::Task<PublicAppRelease> defaultFetchRelease(QString product, std::stop_token token = {});

} // namespace tonwick
