#pragma once
// The one way the interface finds a stored publishing key: the primary reader (the local item, then the
// synchronised one), then the fallback reader (the earlier application's item), whose key is checked with
// the service and saved as the local key before it is returned.

#include "publishing/PublishingKeyStore.h"
#include "publishing/TonwickConnection.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace tonwick {

// A blocking key read; it runs on a thread of its own.
using KeyReader = std::function<std::optional<QString>()>;

// Each reader runs detached: stopping the token does not stop a running read, whose result is then dropped
// with CancellationError. A key from the fallback is returned only once the service has confirmed it and it
// has been saved with keys; the errors of the readers, of the check and of the save pass through.
QCoro::Task<std::optional<QString>> loadStoredKey(KeyReader primary, KeyReader fallback,
                                                  TonwickConnection connection, std::stop_token token,
                                                  PublishingKeyStore keys = PublishingKeyStore());

} // namespace tonwick
