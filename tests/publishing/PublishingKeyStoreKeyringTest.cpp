/*
 * Exercises the publishing key store against a real keyring, including a locked one, and then
 * without a session bus. Keys are saved, read and deleted through the store, while items it must
 * not write are planted directly through systemKeyStore(). The checks separate a missing key,
 * which gives an empty result, from an unreadable or malformed one, which throws a message for the
 * user.
 */
#include "publishing/PublishingKeyStore.h"

#include "KeyStoreChecks.h"
#include "support/KeyStorePrinters.h"
#include "support/RecordingKeyStore.h"
#include "support/TestKeyring.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

using test::failureOf;
using test::gave;
using test::otherKey;
using test::RecordingKeyStore;
using test::sampleKey;

using KeyringPublishingKeyStore = test::KeyringTest;

KeyItem localItem() {
    return keychainQuery(publishingKeyAccount());
}

TEST_F(KeyringPublishingKeyStore, SavingOverTheKeyReplacesItInPlace) {
    const PublishingKeyStore keys;
    keys.saveKey(sampleKey);
    keys.saveKey(otherKey);
    // The false argument asks for a silent read, one that may not prompt the user.
    EXPECT_TRUE(gave(keys.readLocalKey(false), otherKey));
}

TEST_F(KeyringPublishingKeyStore, DeletingAMissingKeySucceeds) {
    const PublishingKeyStore keys;
    // No message means that the call returned normally, so deleting twice in a row is allowed.
    EXPECT_FALSE(failureOf([&] { keys.deleteLocalKey(); }));
    keys.saveKey(sampleKey);
    keys.deleteLocalKey();
    EXPECT_FALSE(keys.readLocalKey(true));
}

TEST_F(KeyringPublishingKeyStore, ALockedKeyringGivesNothingSilentlyAndFailsAReadThatMayAsk) {
    const PublishingKeyStore keys;
    keys.saveKey(sampleKey);
    lockDefaultCollection();
    test::UnlockPrompts prompts;
    // Starts out holding a value, so finding it empty afterwards shows that the read returned
    // nothing and not that the assignment was skipped.
    std::optional<QString> silent = QString();
    EXPECT_FALSE(failureOf([&] { silent = keys.readLocalKey(false); }));
    EXPECT_FALSE(silent);
    EXPECT_EQ(prompts.count(), 0);
    // With interaction allowed, the locked keyring causes one prompt, and the read then fails
    // instead of reporting that there is no key.
    EXPECT_EQ(failureOf([&] { keys.readLocalKey(true); }), test::readFailure);
    EXPECT_EQ(prompts.count(), 1);
}

TEST_F(KeyringPublishingKeyStore, AnInvalidLocalKeyEndsTheSearch) {
    // One character short of the 64 that a key needs.
    ASSERT_EQ(systemKeyStore()->add(localItem(), sampleKey.left(63).toUtf8()), KeyStatus::success);
    ASSERT_EQ(systemKeyStore()->add(legacyKeyQuery(), otherKey.toUtf8()), KeyStatus::success);
    auto recording = std::make_shared<RecordingKeyStore>(systemKeyStore());
    const PublishingKeyStore keys(recording);
    EXPECT_EQ(failureOf([&] { keys.readLocalKey(false); }), test::invalidKey);
    EXPECT_EQ(failureOf([&] { keys.readStoredKey(); }), test::invalidKey);
    // One silent copy from readLocalKey and one interactive copy from readStoredKey. Neither goes
    // on to the synchronised or legacy item after the malformed local key.
    const std::vector<RecordingKeyStore::Call> expected = {
        {RecordingKeyStore::Primitive::copy, localItem(), false},
        {RecordingKeyStore::Primitive::copy, localItem(), true},
    };
    EXPECT_EQ(recording->calls(), expected);
}

TEST_F(KeyringPublishingKeyStore, TheLegacyItemIsReadButNeverWritten) {
    const PublishingKeyStore keys;
    EXPECT_FALSE(keys.hasLegacyPublishingKey());
    EXPECT_FALSE(keys.readLegacyPublishingKey());
    // Upper-case digits make the key invalid. The presence check still answers true because it
    // doesn't examine the content, while the read fails.
    ASSERT_EQ(systemKeyStore()->add(legacyKeyQuery(), sampleKey.toUpper().toUtf8()), KeyStatus::success);
    EXPECT_TRUE(keys.hasLegacyPublishingKey());
    EXPECT_EQ(failureOf([&] { keys.readLegacyPublishingKey(); }), test::legacyFailure);
    ASSERT_EQ(systemKeyStore()->update(legacyKeyQuery(), sampleKey.toUtf8()), KeyStatus::success);
    EXPECT_TRUE(gave(keys.readLegacyPublishingKey(), sampleKey));
    // The stored-key search doesn't include the legacy item, and reading that item earlier didn't
    // copy it to the local one.
    EXPECT_FALSE(keys.readStoredKey());
    EXPECT_EQ(systemKeyStore()->exists(localItem()), KeyStatus::itemNotFound);
}

TEST_F(KeyringPublishingKeyStore, TheSynchronisedItemIsNotAvailable) {
    const PublishingKeyStore keys;
    // This keyring offers no synchronised item, which counts as nothing found and not as a
    // failure, so readStoredKey works with the local item alone.
    EXPECT_FALSE(keys.readICloudKey(true));
    keys.saveKey(sampleKey);
    EXPECT_TRUE(gave(keys.readStoredKey(), sampleKey));
}

// Uses no keyring fixture, as the expected results need a process without a session bus. Each
// operation on the local item reports its own message.
TEST(NoSessionBusPublishingKeyStore, TheLocalItemFailsAndTheSynchronisedOneGivesNothing) {
    const PublishingKeyStore keys;
    EXPECT_EQ(failureOf([&] { keys.readLocalKey(false); }), test::readFailure);
    // A failing local read isn't taken for a missing key, so the search ends with the error.
    EXPECT_EQ(failureOf([&] { keys.readStoredKey(); }), test::readFailure);
    EXPECT_FALSE(keys.readICloudKey(false));
    EXPECT_EQ(failureOf([&] { keys.saveKey(sampleKey); }), test::saveFailure);
    EXPECT_EQ(failureOf([&] { keys.deleteLocalKey(); }), test::removeFailure);
    // The presence check answers false where the read below throws.
    EXPECT_FALSE(keys.hasLegacyPublishingKey());
    EXPECT_EQ(failureOf([&] { keys.readLegacyPublishingKey(); }), test::legacyFailure);
}

} // namespace
} // namespace tonwick
