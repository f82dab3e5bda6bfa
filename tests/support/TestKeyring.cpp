// Before any Qt header: GLib's D-Bus headers use "signals" as a name, which Qt defines as a keyword.
#include <libsecret/secret.h>

#include "support/TestKeyring.h"

#include <cstdlib>
#include <string>

namespace tonwick::test {
namespace {

// test.sh exports the password it unlocked the keyring with; only its session has it.
const char* keyringPassword() {
    // Null outside that session, which SetUp and TearDown use as their guard.
    return std::getenv("TONWICK_TEST_KEYRING_PASSWORD");
}

// Copies the message out before freeing the error, so the error must not be null and must not be
// used afterwards.
std::string take(GError* error) {
    std::string message = error->message;
    g_error_free(error);
    return message;
}

// Returns a reference the caller must release, or null after recording a test failure. The
// collections are loaded here because removeAllItems lists them without loading them itself.
SecretService* openService() {
    GError* error = nullptr;
    SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                      SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!service)
        ADD_FAILURE() << "cannot reach the test Secret Service: " << take(error);
    return service;
}

// Takes over a floating arguments value, so callers build it inline and never free it. The caller
// releases the reply; null means that the failure is already recorded.
GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
               GVariant* arguments) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, arguments,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply)
        ADD_FAILURE() << method << " failed: " << take(error);
    return reply;
}

// A prompt cannot be answered without a display, so the test keyring is unlocked through gnome-keyring's
// own interface with the test password, sent over a plain session.
void unlockDefaultCollection() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        ADD_FAILURE() << "no session bus: " << take(error);
        return;
    }
    const char* service = "/org/freedesktop/secrets";
    GVariant* opened = call(bus, service, "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    GVariant* alias =
        call(bus, service, "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"));
    if (opened && alias) {
        GVariant* output = nullptr;
        const char* session = nullptr;
        // "v" yields a new reference, released below, while "&o" only borrows the path from the
        // reply. The session and collection paths are therefore valid only as long as opened and
        // alias, which are released last.
        g_variant_get(opened, "(v&o)", &output, &session);
        const char* collection = nullptr;
        g_variant_get(alias, "(&o)", &collection);
        // Must not be null here: SetUp and TearDown check it before they call this function.
        const std::string password = keyringPassword();
        // The secret's fields are the session, the parameters, the value and the content type. A
        // plain session encrypts nothing, so the parameters are empty and the value is the
        // password's own bytes.
        GVariant* secret =
            g_variant_new("(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1),
                          "text/plain");
        if (GVariant* unlocked =
                call(bus, service, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                     "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", collection, secret)))
            g_variant_unref(unlocked);
        // Closed whether or not the unlock worked, so that sessions do not pile up over the tests.
        if (GVariant* closed = call(bus, session, "org.freedesktop.Secret.Session", "Close", nullptr))
            g_variant_unref(closed);
        g_variant_unref(output);
    }
    if (opened)
        g_variant_unref(opened);
    if (alias)
        g_variant_unref(alias);
    g_object_unref(bus);
}

// Empties all collections, not just the default one. A collection that cannot be listed is
// reported and skipped, so the others are still emptied.
void removeAllItems() {
    SecretService* service = openService();
    if (!service)
        return;
    GList* collections = secret_service_get_collections(service);
    for (GList* collection = collections; collection; collection = collection->next) {
        GError* error = nullptr;
        auto* items = static_cast<SecretCollection*>(collection->data);
        // Opening the service loads the collections but not their items, so these are fetched
        // before they can be listed.
        if (!secret_collection_load_items_sync(items, nullptr, &error)) {
            ADD_FAILURE() << "cannot list the test keyring's items: " << take(error);
            continue;
        }
        GList* contents = secret_collection_get_items(items);
        for (GList* item = contents; item; item = item->next)
            if (!secret_item_delete_sync(static_cast<SecretItem*>(item->data), nullptr, &error))
                ADD_FAILURE() << "cannot empty the test keyring: " << take(error);
        g_list_free_full(contents, g_object_unref);
    }
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
}

// An alias with no collection gives null without an error, which is why the failure message adds
// the error text only when there is one.
void lockCollection(const char* alias) {
    SecretService* service = openService();
    if (!service)
        return;
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, alias, SECRET_COLLECTION_NONE, nullptr, &error);
    if (collection) {
        GList* objects = g_list_append(nullptr, collection);
        // The call returns how many objects it locked, so with one object in the list anything but
        // 1 is a failure.
        if (secret_service_lock_sync(service, objects, nullptr, nullptr, &error) != 1)
            ADD_FAILURE() << "cannot lock the test keyring" << (error ? ": " + take(error) : std::string());
        // Frees the list's nodes alone; the collection's reference is released separately.
        g_list_free(objects);
        g_object_unref(collection);
    } else {
        ADD_FAILURE() << "the test keyring has no collection " << alias
                      << (error ? ": " + take(error) : std::string());
    }
    g_object_unref(service);
}

} // namespace

void KeyringTest::SetUp() {
    // The assertion leaves SetUp at once, before the unlocking and deleting below, and Google Test
    // then skips the test body.
    ASSERT_NE(keyringPassword(), nullptr)
        << "keyring tests run only inside the private Secret Service that ./test.sh starts";
    unlockDefaultCollection();
    removeAllItems();
}

void KeyringTest::TearDown() {
    // Google Test calls TearDown even when SetUp failed, so the guard is repeated here to keep
    // removeAllItems away from another keyring.
    if (!keyringPassword())
        return;
    // A test may have locked the collection, and its items can be deleted only once it is unlocked
    // again.
    unlockDefaultCollection();
    removeAllItems();
}

void KeyringTest::lockDefaultCollection() {
    lockCollection(SECRET_COLLECTION_DEFAULT);
}

// Either field may stay at its default when the constructor stops early; the destructor checks
// both.
struct UnlockPrompts::Connection {
    GDBusConnection* bus = nullptr;
    guint filter = 0;
};

namespace {

// Runs on the bus connection's worker thread; calls nobody answers get an error reply from GDBus.
GDBusMessage* countPrompts(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer count) {
    // Only incoming method calls count, so replies and signals that pass through the filter are
    // left out. The first dereference reaches the shared pointer, the second its atomic counter.
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
        g_strcmp0(g_dbus_message_get_member(message), "BeginPrompting") == 0)
        ++**static_cast<std::shared_ptr<std::atomic<int>>*>(count);
    // Returning the message lets GDBus go on handling it; returning null would drop it, and the
    // caller would get no error reply.
    return message;
}

// GDBus calls this once the filter no longer needs its data. It deletes the filter's own shared
// pointer; the counter itself goes with the last owner.
void releaseCount(gpointer count) {
    delete static_cast<std::shared_ptr<std::atomic<int>>*>(count);
}

} // namespace

UnlockPrompts::UnlockPrompts()
    : connection_(std::make_unique<Connection>()) {
    GError* error = nullptr;
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        ADD_FAILURE() << "no session bus: " << take(error);
        return;
    }
    // A connection of its own, so the name goes when this object does.
    connection_->bus = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!connection_->bus) {
        ADD_FAILURE() << "cannot connect to the session bus: " << take(error);
        return;
    }
    // The filter is in place before the name is requested, so no prompt can arrive uncounted. It
    // gets its own heap copy of the shared pointer, which keeps the counter alive independently of
    // this object.
    connection_->filter = g_dbus_connection_add_filter(
        connection_->bus, countPrompts, new std::shared_ptr<std::atomic<int>>(count_), releaseCount);
    // Without this flag a taken name would put the request in a queue; with it the bus answers at
    // once that another connection owns the name.
    const guint32 doNotQueue = 4;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.gnome.keyring.SystemPrompter", doNotQueue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        ADD_FAILURE() << "cannot take the prompter's name: " << take(error);
        return;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    const guint32 primaryOwner = 1;
    if (result != primaryOwner)
        ADD_FAILURE() << "the prompter's name is taken";
}

UnlockPrompts::~UnlockPrompts() {
    if (!connection_->bus)
        return;
    if (connection_->filter)
        g_dbus_connection_remove_filter(connection_->bus, connection_->filter);
    // Closing the connection makes the bus release the prompter's name, so a later object can take
    // it.
    g_dbus_connection_close_sync(connection_->bus, nullptr, nullptr);
    g_object_unref(connection_->bus);
}

} // namespace tonwick::test
