#pragma once
// Task cancellation: a stop token passed down by value, and the one error that a cancelled operation throws.

#include <exception>
#include <stop_token>

namespace tonwick {

struct CancellationError : std::exception {
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

// Throws CancellationError when the token has been stopped.
inline void throwIfCancelled(const std::stop_token& token) {
    if (token.stop_requested())
        throw CancellationError{};
}

} // namespace tonwick
