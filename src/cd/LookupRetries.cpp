/*
 * Decides on retries from the attempt number, the outcome and the two constructor values alone,
 * keeping no count, so the caller has to number the attempts from 1 and do the waiting.
 */
#include "cd/LookupRetries.h"

#include <algorithm>
#include <cmath>

namespace tonwick {
namespace {

// Rounded up, so a wait is never shorter than asked; a negative delay waits nothing.
std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::duration<double>(std::max(seconds, 0.0)));
}

bool isBusyStatus(int status) {
    return status == 429 || status == 502 || status == 503 || status == 504;
}

} // namespace

std::optional<std::chrono::milliseconds> LookupRetries::afterNoMatch(int attempt) const {
    if (interactive_ || attempt >= maximumAttempts)
        return std::nullopt;
    return milliseconds(retryDelay_);
}

std::optional<std::chrono::milliseconds>
LookupRetries::afterStatus(int status, std::optional<double> retryAfter, int attempt) const {
    // Without a header an interactive lookup waits 2 s after attempt 1 and 4 s after attempt 2;
    // attempt 3 is the last.
    const double asked = retryAfter ? *retryAfter : interactive_ ? std::exp2(attempt) : retryDelay_;
    // Written so that a NaN fails the range test.
    const bool acceptableWait = asked >= 0 && asked <= longestRequestedWait;
    if (!isBusyStatus(status) || attempt >= maximumAttempts || !acceptableWait)
        return std::nullopt;
    // The header can lengthen the wait but not shorten it below the floor: an interactive lookup
    // told 0 waits 2 s, one told 7 waits 7 s.
    return milliseconds(std::max(asked, interactive_ ? 2.0 : retryDelay_));
}

std::optional<std::chrono::milliseconds> LookupRetries::afterTransportFailure(bool retryableKind,
                                                                              int attempt) const {
    if (interactive_ || attempt >= maximumAttempts || !retryableKind)
        return std::nullopt;
    return milliseconds(retryDelay_);
}

} // namespace tonwick
