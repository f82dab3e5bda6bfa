/*
 * Tries two readers in turn on detached threads and checks the token between steps, so that a stop
 * during one keeps the next from starting.
 */
#include "publishing/LoadStoredKey.h"

#include "platform/work/Cancellation.h"
#include "platform/work/DetachedWork.h"

namespace tonwick {

QCoro::Task<std::optional<QString>> loadStoredKey(KeyReader primary, KeyReader fallback,
                                                  TonwickConnection connection, std::stop_token token,
                                                  PublishingKeyStore keys) {
    std::optional<QString> stored = co_await runDetached(std::move(primary));
    throwIfCancelled(token);
    if (stored)
        co_return stored;

    std::optional<QString> legacy = co_await runDetached(std::move(fallback));
    throwIfCancelled(token);
    if (!legacy)
        co_return std::nullopt;

    // Comes before the save, so a key whose check throws is never stored.
    co_await connection.authorize(*legacy, token);
    throwIfCancelled(token);
    // The closure holds its own copies, since the save runs on another thread.
    auto save = [keys, key = *legacy] { keys.saveKey(key); };
    co_await runDetached(std::move(save));
    co_return legacy;
}

} // namespace tonwick
