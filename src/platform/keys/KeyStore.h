#pragma once
// A store of small secrets identified by service, account and whether the item is the synchronised variant:
// the primitives the publishing key store is built on, with the status codes it tells apart. Every call
// blocks while the store works (it may ask the user to unlock when interaction is allowed), so callers run
// it off the GUI thread; implementations are safe to call from any thread.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tonwick {

enum class KeyStatus : int {
    success = 0,
    itemNotFound = -25300,
    duplicateItem = -25299,
    // The item is locked and the call may not ask the user to unlock it.
    interactionNotAllowed = -25308,
    // The synchronised store refuses this program.
    missingEntitlement = -34018,
    // No store answers: no Secret Service on the session bus, or a synchronised item, which this system has
    // no store for.
    notAvailable = -25291,
    // Any other failure of the store.
    failed = -1,
};

// The identity of one item. Queries name every field, so an item matches only itself.
struct KeyItem {
    QString service;
    QString account;
    bool synchronizable = false;
    // The group that may read a synchronised item; empty for local items.
    QString accessGroup = {};

    bool operator==(const KeyItem&) const = default;
};

// The outcome of a read: data only with success, and even then possibly none.
struct KeyCopy {
    KeyStatus status = KeyStatus::failed;
    std::optional<QByteArray> data;
};

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // Replaces the data of the item; itemNotFound when there is none.
    virtual KeyStatus update(const KeyItem& item, const QByteArray& data) = 0;
    // Creates the item; duplicateItem when it already exists.
    virtual KeyStatus add(const KeyItem& item, const QByteArray& data) = 0;
    // Reads the item's data. Without interaction a locked item answers interactionNotAllowed and the user is
    // never asked; with it, the store may ask the user to unlock.
    virtual KeyCopy copy(const KeyItem& item, bool allowInteraction) = 0;
    // Whether the item exists, without reading its data or asking the user.
    virtual KeyStatus exists(const KeyItem& item) = 0;
    // Deletes the item; itemNotFound when there is none.
    virtual KeyStatus remove(const KeyItem& item) = 0;
};

// The user's keyring: the freedesktop Secret Service on the session bus.
std::shared_ptr<KeyStore> systemKeyStore();

} // namespace tonwick
