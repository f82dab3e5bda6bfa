/*
 * Builds the settings for four kinds of exchange, each starting from the struct's defaults and
 * setting only what differs, so a time limit not named here stays zero, meaning none.
 */
#include "platform/http/HttpProfile.h"

namespace tonwick {

using namespace std::chrono_literals;

HttpProfile HttpProfile::musicBrainzLookup() {
    HttpProfile profile;
    profile.redirects = Redirects::followUnlessLessSafe;
    profile.maximumRedirects = 50;
    profile.idleTimeout = 8s;
    return profile;
}

HttpProfile HttpProfile::catalogueService() {
    HttpProfile profile;
    profile.redirects = Redirects::notFollowed;
    profile.idleTimeout = 25s;
    profile.totalTimeout = 45s;
    return profile;
}

HttpProfile HttpProfile::releaseFeed() {
    HttpProfile profile;
    profile.redirects = Redirects::notFollowed;
    profile.idleTimeout = 20s;
    return profile;
}

// The predicate is only stored here, so whatever it captures must live as long as the profile and
// its copies.
HttpProfile HttpProfile::releaseDownload(std::function<bool(const QUrl& target)> allowRedirect) {
    HttpProfile profile;
    profile.redirects = Redirects::checkedPerHop;
    profile.allowRedirect = std::move(allowRedirect);
    profile.maximumRedirects = 5;
    profile.idleTimeout = 60s;
    return profile;
}

} // namespace tonwick
