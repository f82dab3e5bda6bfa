#pragma once
// The publishing key in the key store, in up to three items: the local item, the synchronised item (which
// this system has no store for, so it answers "not available") and the earlier application's item, read
// only. Every operation blocks while the store works; callers run it off the GUI thread. Failures are
// UserFacingError with the store's texts; an operation that finds nothing returns none.

#include "platform/keys/KeyStore.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tonwick {

// The account of the publishing key's items: the host of the catalogue address, percent-encoded.
QString publishingKeyAccount();

// The local item of the given account.
KeyItem keychainQuery(const QString& account);
// The synchronised item, readable by the maker's applications (team identifier and bundle identifier).
KeyItem iCloudKeyQuery();
// The earlier application's item.
KeyItem legacyKeyQuery();

class PublishingKeyStore {
public:
    explicit PublishingKeyStore(std::shared_ptr<KeyStore> store = systemKeyStore())
        : store_(std::move(store)) {}

    // Replaces the local item's data, or creates the item.
    void saveKeyData(const QByteArray& data, const QString& account) const;
    // Saves the key's text as the local item of the catalogue's account.
    void saveKey(const QString& key) const;

    // The item's data. Nothing when there is no item, when a read without interaction would need it, and
    // for the synchronised item when its store is missing or refuses this program.
    std::optional<QByteArray> copyKeyData(const KeyItem& query, bool iCloud, bool allowInteraction) const;
    // The key in the local or the synchronised item; an item that holds no valid key is an error.
    std::optional<QString> readLocalKey(bool allowInteraction) const;
    std::optional<QString> readICloudKey(bool allowInteraction) const;

    // Removing a local item that does not exist succeeds.
    void deleteLocalKey() const;

    // Whether the earlier application's item exists; never asks the user and never fails.
    bool hasLegacyPublishingKey() const;
    // The key in the earlier application's item, read with interaction allowed.
    std::optional<QString> readLegacyPublishingKey() const;

    // The local key, or when there is none the synchronised one; a failing local read ends the search.
    std::optional<QString> readStoredKey() const;

private:
    std::optional<QString> readKey(const KeyItem& query, bool iCloud, bool allowInteraction) const;

    std::shared_ptr<KeyStore> store_;
};

} // namespace tonwick
