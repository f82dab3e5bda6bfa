/*
 * Turns the outcome of one attempt into a wait or none. The methods work only from their arguments
 * and the two constructor settings, so the caller counts the attempts, starting at 1.
 */
#include "cd/LookupRetries.h"

#include <algorithm>
#include <cmath>

namespace tonwick {
namespace {

// Rounded up, so a wait is never shorter than asked; a negative delay waits nothing.
std::chrono::milliseconds milliseconds(LookupRetries::Seconds wait) {
    // 1.2345 s becomes 1235 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, LookupRetries::Seconds::zero()));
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
LookupRetries::afterStatus(int status, std::optional<Seconds> retryAfter, int attempt) const {
    // Without a Retry-After, an interactive lookup asks for 2 s after attempt 1 and 4 s after
    // attempt 2.
    const Seconds asked = retryAfter ? *retryAfter : interactive_ ? Seconds(std::exp2(attempt)) : retryDelay_;
    // Written so that a NaN fails the range test.
    const bool acceptableWait = asked >= Seconds::zero() && asked <= longestRequestedWait;
    if (!isBusyStatus(status) || attempt >= maximumAttempts || !acceptableWait)
        return std::nullopt;
    // A short wait is raised to a floor: a Retry-After of 0 still gives 2 s when interactive, and
    // 1 with a retryDelay_ of 5 s gives 5 s.
    return milliseconds(std::max(asked, interactive_ ? Seconds(2) : retryDelay_));
}

std::optional<std::chrono::milliseconds> LookupRetries::afterTransportFailure(bool retryableKind,
                                                                              int attempt) const {
    if (interactive_ || attempt >= maximumAttempts || !retryableKind)
        return std::nullopt;
    return milliseconds(retryDelay_);
}

} // namespace tonwick
