#pragma once
// Checks for the publishing key store's tests that never print a key, not even when they fail.

#include "platform/UserFacingError.h"
#include "support/QtPrinters.h"

#include <QString>

#include <optional>
#include <utility>

namespace tonwick::test {

// The UserFacingError message the call throws; none when it returns.
template <typename Call> std::optional<QString> failureOf(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const UserFacingError& error) {
        return error.message();
    }
    return std::nullopt;
}

// Whether a read gave exactly this key; compared here so that neither value reaches the test output.
inline bool gave(const std::optional<QString>& read, const QString& key) {
    return read && *read == key;
}

inline const QString sampleKey = QStringLiteral("0123456789abcdef").repeated(4);
inline const QString otherKey = QStringLiteral("fedcba9876543210").repeated(4);

inline const QString saveFailure =
    QStringLiteral("The Tonwick publishing key couldn’t be saved to the keyring.");
inline const QString readFailure =
    QStringLiteral("Tonwick couldn’t read the publishing connection from the keyring.");
inline const QString invalidKey =
    QStringLiteral("The Tonwick publishing key couldn’t be read from the keyring.");
inline const QString removeFailure =
    QStringLiteral("The Tonwick publishing key couldn’t be removed from the keyring.");
inline const QString legacyFailure =
    QStringLiteral("Qorvel couldn’t read the Tonwick publishing key from the keyring.");

} // namespace tonwick::test
