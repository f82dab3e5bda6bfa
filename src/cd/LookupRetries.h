#pragma once
// When an edition lookup asks the service again and how long it waits first. A person waiting (interactive)
// gets retries only for busy answers, after 2 s and 4 s or the service's "Retry-After" of up to 12 s; an
// unattended lookup also retries a missing match and the transient transport failures after its own delay.

#include <chrono>
#include <optional>

namespace tonwick {

class LookupRetries {
public:
    using Seconds = std::chrono::duration<double>;

    static constexpr int maximumAttempts = 3;
    // The longest wait a busy answer may ask for; beyond it the lookup fails at once.
    static constexpr Seconds longestRequestedWait{12};

    LookupRetries(bool interactive, Seconds retryDelay)
        : interactive_(interactive)
        , retryDelay_(retryDelay) {}

    // After a 404 or a 200 without a matching edition in the given attempt: the wait before the next
    // attempt, or none when the lookup ends with no editions.
    std::optional<std::chrono::milliseconds> afterNoMatch(int attempt) const;

    // After a status other than 200 and 404: the wait before the next attempt, or none when the lookup fails
    // with the status. retryAfter is the parsed "Retry-After" header, when it is a number.
    std::optional<std::chrono::milliseconds> afterStatus(int status, std::optional<Seconds> retryAfter,
                                                         int attempt) const;

    // After a transport failure, of a kind worth retrying or not: the wait before the next attempt, or none
    // when the failure is passed on.
    std::optional<std::chrono::milliseconds> afterTransportFailure(bool retryableKind, int attempt) const;

private:
    bool interactive_;
    Seconds retryDelay_;
};

} // namespace tonwick
