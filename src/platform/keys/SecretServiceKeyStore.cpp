// The key store on the freedesktop Secret Service (libsecret): generic items in the default collection with
// the attributes service, account and synchronizable. Each call opens its own connection to the service, so
// calls from several threads share nothing but the bus.

// Before any Qt header: GLib's D-Bus headers use "signals" as a name, which Qt defines as a keyword.
#include <libsecret/secret.h>

#include "platform/keys/KeyStore.h"

#include <memory>
#include <vector>

namespace tonwick {
namespace {

// Gives back one reference rather than destroying the object, so a pointer with this deleter must
// own a reference of its own. A null pointer is fine: unique_ptr does not call its deleter then.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPointer = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPointer = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePointer = std::unique_ptr<SecretValue, SecretValueUnref>;

// Items of other programs with the same attributes match too, whatever schema name they were stored with.
// Made once and kept for the whole process.
const SecretSchema* schema() {
    // A static local is initialised once even when several threads arrive together. The nullptr
    // ends the variable argument list.
    static const SecretSchema* const made =
        secret_schema_new("org.larkmoor.tonwick.GenericPassword", SECRET_SCHEMA_DONT_MATCH_NAME, "service",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING,
                          "synchronizable", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return made;
}

// Builds the table that both searching and storing use, so an item is found again under the
// attributes it was stored with. The table holds its own copies of the strings, which lets the two
// byte arrays end with this function. The flag is passed as text because the schema declares it a
// string.
AttributesPointer attributesOf(const KeyItem& item) {
    const QByteArray service = item.service.toUtf8();
    const QByteArray account = item.account.toUtf8();
    return AttributesPointer(secret_attributes_build(schema(), "service", service.constData(), "account",
                                                     account.constData(), "synchronizable",
                                                     item.synchronizable ? "true" : "false", nullptr));
}

// A service that cannot be reached is "not available"; a locked collection refuses without asking.
KeyStatus statusOf(const GError& error) {
    // Codes are numbered separately in each domain, so a code means something only together with
    // its domain.
    if (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED)
        return KeyStatus::interactionNotAllowed;
    if (error.domain == G_DBUS_ERROR) {
        switch (error.code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return KeyStatus::notAvailable;
        default:
            break;
        }
    }
    // Errors of other domains end here, and so do D-Bus errors not listed above, such as access
    // denied.
    return KeyStatus::failed;
}

// Without this overload, combining two flags would give an int, which C++ does not convert back to
// the enum that search takes.
constexpr SecretSearchFlags operator|(SecretSearchFlags left, SecretSearchFlags right) {
    return SecretSearchFlags(int(left) | int(right));
}

// Holds a reference to each item found and lets go of them when it is destroyed. An empty list
// with success means that nothing matched, which callers must tell apart from a failed search.
struct Search {
    KeyStatus status = KeyStatus::success;
    std::vector<GObjectPointer<SecretItem>> items;

    bool anyLocked() const {
        for (const auto& item : items)
            if (secret_item_get_locked(item.get()))
                return true;
        return false;
    }
};

// Keeps no state between calls. Each operation turns away synchronised items, opens the service,
// searches for the item and only then acts on what it found. The calls are synchronous and pass no
// cancellable, so they cannot be interrupted from here.
class SecretServiceKeyStore final : public KeyStore {
public:
    KeyStatus update(const KeyItem& item, const QByteArray& data) override {
        const ValuePointer value = valueOf(data);
        return changeEveryItem(item, [&value](SecretItem* existing, GError** error) {
            return secret_item_set_secret_sync(existing, value.get(), nullptr, error);
        });
    }

    // Storing through libsecret replaces an item with the same attributes, so the search comes
    // first to give duplicateItem instead.
    KeyStatus add(const KeyItem& item, const QByteArray& data) override {
        if (item.synchronizable)
            return KeyStatus::notAvailable;
        auto service = open();
        if (!service)
            return KeyStatus::notAvailable;
        // Searches without unlocking: a locked item is still listed, so a duplicate is noticed
        // before the user is asked for anything.
        Search found = search(service.get(), item, SECRET_SEARCH_NONE);
        if (found.status != KeyStatus::success)
            return found.status;
        if (!found.items.empty())
            return KeyStatus::duplicateItem;
        if (const KeyStatus unlocked = unlockDefaultCollection(service.get()); unlocked != KeyStatus::success)
            return unlocked;
        const QByteArray label = (item.service + " (" + item.account + ")").toUtf8();
        // Set by libsecret only on failure, and then ours to free. The temporary ErrorPointer does
        // so at the end of the return statement, after statusOf has read the error.
        GError* error = nullptr;
        if (!secret_service_store_sync(service.get(), schema(), attributesOf(item).get(),
                                       SECRET_COLLECTION_DEFAULT, label.constData(), valueOf(data).get(),
                                       nullptr, &error))
            return statusOf(*ErrorPointer(error));
        return KeyStatus::success;
    }

    KeyCopy copy(const KeyItem& item, bool allowInteraction) override {
        if (item.synchronizable)
            return {KeyStatus::notAvailable, {}};
        auto service = open();
        if (!service)
            return {KeyStatus::notAvailable, {}};
        // The only place where allowInteraction counts: without the unlock flag the search leaves
        // a locked item locked and does not prompt.
        const SecretSearchFlags unlock = allowInteraction ? SECRET_SEARCH_UNLOCK : SECRET_SEARCH_NONE;
        Search found = search(service.get(), item, SECRET_SEARCH_LOAD_SECRETS | unlock);
        if (found.status != KeyStatus::success)
            return {found.status, {}};
        if (found.items.empty())
            return {KeyStatus::itemNotFound, {}};
        SecretItem* first = found.items.front().get();
        // Also reached with interaction allowed, when the user dismissed the prompt and the item
        // stayed locked.
        if (secret_item_get_locked(first))
            return {KeyStatus::interactionNotAllowed, {}};
        const ValuePointer value(secret_item_get_secret(first));
        // An unlocked item whose secret was not loaded counts as success without data, which
        // differs from an empty secret.
        if (!value)
            return {KeyStatus::success, {}};
        gsize length = 0;
        // The bytes belong to value, so they are copied before it is released. The explicit length
        // keeps NUL bytes inside the secret.
        const gchar* bytes = secret_value_get(value.get(), &length);
        return {KeyStatus::success, QByteArray(bytes, qsizetype(length))};
    }

    // Needs neither the secret nor an unlocked item, so a locked one also answers success.
    KeyStatus exists(const KeyItem& item) override {
        if (item.synchronizable)
            return KeyStatus::notAvailable;
        auto service = open();
        if (!service)
            return KeyStatus::notAvailable;
        Search found = search(service.get(), item, SECRET_SEARCH_NONE);
        if (found.status != KeyStatus::success)
            return found.status;
        return found.items.empty() ? KeyStatus::itemNotFound : KeyStatus::success;
    }

    KeyStatus remove(const KeyItem& item) override {
        return changeEveryItem(item, [](SecretItem* existing, GError** error) {
            return secret_item_delete_sync(existing, nullptr, error);
        });
    }

private:
    // Applies the change to every item of the query, unlocking them first (which may ask the user);
    // itemNotFound when there is none, interactionNotAllowed when one stays locked.
    template <typename Change> static KeyStatus changeEveryItem(const KeyItem& item, Change change) {
        if (item.synchronizable)
            return KeyStatus::notAvailable;
        auto service = open();
        if (!service)
            return KeyStatus::notAvailable;
        // Without SECRET_SEARCH_ALL the service would return one match at most, and further
        // matches would be left unchanged.
        Search found = search(service.get(), item, SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
        if (found.status != KeyStatus::success)
            return found.status;
        if (found.items.empty())
            return KeyStatus::itemNotFound;
        // Checked over all items before the first change, so one that stayed locked stops the call
        // with nothing altered.
        if (found.anyLocked())
            return KeyStatus::interactionNotAllowed;
        // Stops at the first failure; items changed before it stay changed.
        for (const auto& existing : found.items) {
            GError* error = nullptr;
            if (!change(existing.get(), &error))
                return statusOf(*ErrorPointer(error));
        }
        return KeyStatus::success;
    }

    // Any failure to reach the service (no session bus, nobody owning the name, activation failing) means
    // there is no store to answer.
    static GObjectPointer<SecretService> open() {
        GError* error = nullptr;
        GObjectPointer<SecretService> service(secret_service_open_sync(
            SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
        // Frees the error if there is one; callers learn of the failure from the null service
        // alone.
        ErrorPointer ignored(error);
        return service;
    }

    // Shared by all operations; the flags decide whether it unlocks, loads secrets or returns more
    // than one match.
    static Search search(SecretService* service, const KeyItem& item, SecretSearchFlags flags) {
        GError* error = nullptr;
        GList* list =
            secret_service_search_sync(service, schema(), attributesOf(item).get(), flags, nullptr, &error);
        Search found;
        // The error has to be the test, because a search without matches also returns a null list.
        if (error) {
            found.status = statusOf(*ErrorPointer(error));
            return found;
        }
        // Each entry comes with a reference, which the pointer in items takes over. g_list_free
        // then frees only the list's nodes, not the items.
        for (GList* entry = list; entry; entry = entry->next)
            found.items.emplace_back(static_cast<SecretItem*>(entry->data));
        g_list_free(list);
        return found;
    }

    // A locked collection refuses new items without asking; unlocking it here asks the user on a desktop.
    static KeyStatus unlockDefaultCollection(SecretService* service) {
        GError* error = nullptr;
        GObjectPointer<SecretCollection> collection(secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
        if (error)
            return statusOf(*ErrorPointer(error));
        // With no default collection there is nothing to unlock, so this reports success and
        // leaves the outcome to the store call that follows.
        if (!collection || !secret_collection_get_locked(collection.get()))
            return KeyStatus::success;
        // The list only borrows the collection; the smart pointer still owns it, so freeing the
        // nodes is enough.
        GList* objects = g_list_append(nullptr, collection.get());
        const gint unlocked = secret_service_unlock_sync(service, objects, nullptr, nullptr, &error);
        g_list_free(objects);
        if (error)
            return statusOf(*ErrorPointer(error));
        // The count of unlocked objects: zero without an error means the collection stayed locked,
        // for instance because the prompt was dismissed.
        return unlocked > 0 ? KeyStatus::success : KeyStatus::interactionNotAllowed;
    }

    // libsecret copies the bytes, so the value does not depend on data staying alive.
    static ValuePointer valueOf(const QByteArray& data) {
        return ValuePointer(secret_value_new(data.constData(), data.size(), "text/plain"));
    }
};

} // namespace

// Every caller shares one instance, made on first use, which works across threads because the
// store has no members.
std::shared_ptr<KeyStore> systemKeyStore() {
    static const std::shared_ptr<KeyStore> store = std::make_shared<SecretServiceKeyStore>();
    return store;
}

} // namespace tonwick
