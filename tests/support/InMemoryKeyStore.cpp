/*
 * Keeps items in a vector searched linearly, behind one mutex. The key store calls take the lock,
 * let refusal() answer first and only then look for the item, so a refused call changes nothing.
 * The switches for locking, availability and a forced status stay in effect until set again. The
 * private helpers do not lock: their caller must already hold the mutex, which is not recursive.
 */
#include "support/InMemoryKeyStore.h"

#include <algorithm>

namespace tonwick::test {

KeyStatus InMemoryKeyStore::update(const KeyItem& item, const QByteArray& data) {
    std::lock_guard lock(mutex_);
    if (const auto refused = refusal(item, true))
        return *refused;
    const auto entry = find(item);
    // Never creates an item; a caller that gets itemNotFound has to use add().
    if (entry == entries_.end())
        return KeyStatus::itemNotFound;
    entry->data = data;
    return KeyStatus::success;
}

KeyStatus InMemoryKeyStore::add(const KeyItem& item, const QByteArray& data) {
    std::lock_guard lock(mutex_);
    if (const auto refused = refusal(item, true))
        return *refused;
    // Never overwrites, which keeps at most one entry per item, so find() has a single possible
    // match.
    if (find(item) != entries_.end())
        return KeyStatus::duplicateItem;
    entries_.push_back({item, data});
    return KeyStatus::success;
}

KeyCopy InMemoryKeyStore::copy(const KeyItem& item, bool) {
    std::lock_guard lock(mutex_);
    if (forced_ == KeyStatus::success)
        return {KeyStatus::success, {}};
    if (const auto refused = refusal(item, true))
        return {*refused, {}};
    const auto entry = find(item);
    if (entry == entries_.end())
        return {KeyStatus::itemNotFound, {}};
    return {KeyStatus::success, entry->data};
}

KeyStatus InMemoryKeyStore::exists(const KeyItem& item) {
    std::lock_guard lock(mutex_);
    // The lock is left out here, but a forced status or an unavailable synchronised item still
    // decides the answer.
    if (const auto refused = refusal(item, false))
        return *refused;
    return find(item) == entries_.end() ? KeyStatus::itemNotFound : KeyStatus::success;
}

KeyStatus InMemoryKeyStore::remove(const KeyItem& item) {
    std::lock_guard lock(mutex_);
    if (const auto refused = refusal(item, true))
        return *refused;
    const auto entry = find(item);
    if (entry == entries_.end())
        return KeyStatus::itemNotFound;
    entries_.erase(entry);
    return KeyStatus::success;
}

void InMemoryKeyStore::setLocked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

void InMemoryKeyStore::setSynchronizedItemsAvailable(bool available) {
    std::lock_guard lock(mutex_);
    synchronizedItemsAvailable_ = available;
}

void InMemoryKeyStore::forceStatus(std::optional<KeyStatus> status) {
    std::lock_guard lock(mutex_);
    // An empty optional ends the forcing, and the stored items are reachable again as they were.
    forced_ = status;
}

// Skips refusal(), so a test can see what is stored even while the store is locked or a status is
// forced. No entry gives nullopt, which differs from an entry with empty data.
std::optional<QByteArray> InMemoryKeyStore::data(const KeyItem& item) const {
    std::lock_guard lock(mutex_);
    const auto entry =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.item == item; });
    if (entry == entries_.end())
        return std::nullopt;
    return entry->data;
}

// The order sets which reason wins: a forced status, then availability, then the lock. A
// synchronisable item in a locked store without synchronised items thus answers notAvailable. A
// forced success is returned as well, so add() then reports success and stores nothing.
std::optional<KeyStatus> InMemoryKeyStore::refusal(const KeyItem& item, bool lockApplies) const {
    if (forced_)
        return forced_;
    if (item.synchronizable && !synchronizedItemsAvailable_)
        return KeyStatus::notAvailable;
    if (locked_ && lockApplies)
        return KeyStatus::interactionNotAllowed;
    return std::nullopt;
}

// Gives end() when nothing matches. The iterator is good only while the caller holds the lock,
// since add() and remove() can invalidate it.
std::vector<InMemoryKeyStore::Entry>::iterator InMemoryKeyStore::find(const KeyItem& item) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& entry) { return entry.item == item; });
}

} // namespace tonwick::test
