/*
 * Drives the system key store through adding, reading, updating and removing items, with the
 * keyring open, locked, shared by threads or not available at all. The keyring tests count on
 * starting without the items they use, since adding an existing one answers duplicateItem.
 * Failures come back as a KeyStatus, so each step checks the status it expects before the next one
 * builds on it.
 */
#include "platform/keys/KeyStore.h"
#include "support/KeyStorePrinters.h"
#include "support/TestKeyring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tonwick {
namespace {

using KeyringKeyStore = test::KeyringTest;

// The two identities share the first field and differ in the second, so a lookup that ignored the
// second would mix them up.
const KeyItem local{"org.example.Service", "example.org"};
const KeyItem otherAccount{"org.example.Service", "other.example.org"};

TEST_F(KeyringKeyStore, AddsReadsUpdatesAndRemovesAnItem) {
    KeyStore& store = *systemKeyStore();
    // The explicit length keeps the zero byte and what follows it; from the literal alone the
    // array would end after \xff. That byte is not valid UTF-8 either, so a store that treated
    // secrets as text would not return these 11 bytes unchanged.
    const QByteArray bytes("\xff\x00 not text", 11);
    EXPECT_EQ(store.copy(local, false).status, KeyStatus::itemNotFound);
    EXPECT_EQ(store.exists(local), KeyStatus::itemNotFound);
    EXPECT_EQ(store.update(local, "first"), KeyStatus::itemNotFound);

    ASSERT_EQ(store.add(local, bytes), KeyStatus::success);
    EXPECT_EQ(store.exists(local), KeyStatus::success);
    const KeyCopy read = store.copy(local, false);
    EXPECT_EQ(read.status, KeyStatus::success);
    EXPECT_TRUE(read.data == bytes);
    // An add does not overwrite, just as the update of a missing item above did not create one. A
    // caller that wants to save in either case has to handle both answers.
    EXPECT_EQ(store.add(local, "second"), KeyStatus::duplicateItem);

    EXPECT_EQ(store.update(local, "third"), KeyStatus::success);
    EXPECT_TRUE(store.copy(local, true).data == QByteArray("third"));

    EXPECT_EQ(store.remove(local), KeyStatus::success);
    EXPECT_EQ(store.remove(local), KeyStatus::itemNotFound);
    EXPECT_EQ(store.copy(local, true).status, KeyStatus::itemNotFound);
}

// The Secret Service matches any subset of the attributes, so a query that left one out would find both.
TEST_F(KeyringKeyStore, AnItemAnswersOnlyForItsWholeIdentity) {
    KeyStore& store = *systemKeyStore();
    ASSERT_EQ(store.add(local, "mine"), KeyStatus::success);
    ASSERT_EQ(store.add(otherAccount, "theirs"), KeyStatus::success);
    EXPECT_TRUE(store.copy(local, false).data == QByteArray("mine"));
    EXPECT_EQ(store.update(otherAccount, "changed"), KeyStatus::success);
    EXPECT_TRUE(store.copy(local, false).data == QByteArray("mine"));
    EXPECT_EQ(store.remove(local), KeyStatus::success);
    EXPECT_TRUE(store.copy(otherAccount, false).data == QByteArray("changed"));
}

// Every call but a read without interaction asks to unlock; nobody answers here.
TEST_F(KeyringKeyStore, ALockedCollectionAsksToUnlockUnlessInteractionIsRefused) {
    KeyStore& store = *systemKeyStore();
    ASSERT_EQ(store.add(local, "secret"), KeyStatus::success);
    lockDefaultCollection();
    test::UnlockPrompts prompts;

    const KeyCopy silent = store.copy(local, false);
    EXPECT_EQ(silent.status, KeyStatus::interactionNotAllowed);
    EXPECT_FALSE(silent.data);
    // Whether an item exists can be answered while the collection is locked, without a prompt,
    // because the secret itself is not read.
    EXPECT_EQ(store.exists(local), KeyStatus::success);
    EXPECT_EQ(prompts.count(), 0);

    EXPECT_EQ(store.copy(local, true).status, KeyStatus::interactionNotAllowed);
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(store.update(local, "changed"), KeyStatus::interactionNotAllowed);
    EXPECT_EQ(store.add(otherAccount, "new"), KeyStatus::interactionNotAllowed);
    EXPECT_EQ(store.remove(local), KeyStatus::interactionNotAllowed);
    // The interactive read asked once, and the update, the add and the remove once each: 1 + 3 =
    // 4.
    EXPECT_EQ(prompts.count(), 4);
}

TEST_F(KeyringKeyStore, ServesSeveralThreadsAtOnce) {
    ASSERT_EQ(systemKeyStore()->add(local, "shared"), KeyStatus::success);
    // Sized before the threads start, so the references they capture stay valid. Each thread
    // writes its own element, and the results are read after the joins, so no lock is needed.
    std::vector<KeyCopy> reads(4);
    std::vector<std::thread> readers;
    for (KeyCopy& read : reads)
        readers.emplace_back([&read] { read = systemKeyStore()->copy(local, false); });
    for (std::thread& reader : readers)
        reader.join();
    for (const KeyCopy& read : reads)
        EXPECT_TRUE(read.data == QByteArray("shared"));
}

TEST_F(KeyringKeyStore, SynchronizedItemsAreNotAvailable) {
    KeyStore& store = *systemKeyStore();
    const KeyItem synchronized{"org.example.Service", "example.org", true, "TEAMID1234.org.example"};
    EXPECT_EQ(store.add(synchronized, "secret"), KeyStatus::notAvailable);
    EXPECT_EQ(store.update(synchronized, "secret"), KeyStatus::notAvailable);
    EXPECT_EQ(store.copy(synchronized, true).status, KeyStatus::notAvailable);
    EXPECT_EQ(store.exists(synchronized), KeyStatus::notAvailable);
    EXPECT_EQ(store.remove(synchronized), KeyStatus::notAvailable);
    // The refused add must not have stored an ordinary item under the same first two fields.
    EXPECT_EQ(store.exists(local), KeyStatus::itemNotFound);
}

// Runs without the keyring fixture. Even reads answer notAvailable and not itemNotFound, which
// lets a caller tell a missing store from a missing item.
TEST(NoSessionBusKeyStore, EveryPrimitiveAnswersNotAvailable) {
    KeyStore& store = *systemKeyStore();
    EXPECT_EQ(store.add(local, "secret"), KeyStatus::notAvailable);
    EXPECT_EQ(store.update(local, "secret"), KeyStatus::notAvailable);
    EXPECT_EQ(store.copy(local, false).status, KeyStatus::notAvailable);
    EXPECT_EQ(store.copy(local, true).status, KeyStatus::notAvailable);
    EXPECT_EQ(store.exists(local), KeyStatus::notAvailable);
    EXPECT_EQ(store.remove(local), KeyStatus::notAvailable);
}

} // namespace
} // namespace tonwick
