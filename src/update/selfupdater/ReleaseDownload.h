#pragma once
// The download of a release archive: from trusted addresses only, every redirect hop checked.

#include "platform/http/HttpProfile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <stop_token>

namespace tonwick::QorvelSelfUpdater {

// Downloads url into the new file `destination` with `session`, whose redirect rule becomes allowRedirect
// on at most 5 hops. Throws QorvelSelfUpdaterError::download unless the answer is a 200 from a trusted final
// address; transport, file-system and cancellation errors propagate. `progress` gets the fraction downloaded
// when the length is known.
QCoro::Task<> downloadRelease(QUrl url, QByteArray destination, HttpProfile session,
                              std::function<void(double fraction)> progress, std::stop_token token);

} // namespace tonwick::QorvelSelfUpdater
