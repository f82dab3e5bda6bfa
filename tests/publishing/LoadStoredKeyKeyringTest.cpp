/*
 * Loads the publishing key from a real keyring and follows the search from the local item to the
 * synchronised one and then the legacy one. A legacy key is checked with a scripted HTTP service
 * before it is saved locally. The recorder shows which items were probed and in what order, while
 * the service's request list shows whether a key was sent out.
 */
#include "publishing/LoadStoredKey.h"

#include "KeyStoreChecks.h"
#include "platform/work/Cancellation.h"
#include "support/KeyStorePrinters.h"
#include "support/RecordingKeyStore.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskOutcome.h"
#include "support/TestKeyring.h"

#include <gtest/gtest.h>

#include <memory>

namespace tonwick {
namespace {

using test::gave;
using test::RecordingKeyStore;
using test::sampleKey;
using test::ScriptedAnswer;
using Primitive = RecordingKeyStore::Primitive;

// The real keyring behind a recorder, and a catalogue service on the loopback interface.
class KeyringLoadStoredKey : public test::KeyringTest {
protected:
    // Declared before keys, which is initialised from it; members are built in declaration order.
    std::shared_ptr<RecordingKeyStore> recording = std::make_shared<RecordingKeyStore>(systemKeyStore());
    PublishingKeyStore keys{recording};
    test::ScriptedHttpServer service;

    // Runs one complete load and captures its result or exception. The two read closures hold
    // their own copy of the key store, so they don't refer to the fixture.
    test::TaskOutcome<std::optional<QString>> load(std::stop_token token = {}) {
        const PublishingKeyStore readers = keys;
        TonwickConnection connection(service.url("/tonwick"), HttpClient(HttpProfile::catalogueService()),
                                     TonwickConnection::PlainLoopbackForTesting{});
        return test::waitForOutcome(loadStoredKey([readers] { return readers.readStoredKey(); },
                                                  [readers] { return readers.readLegacyPublishingKey(); },
                                                  std::move(connection), std::move(token), keys));
    }

    // Writes straight to the system store, so the setup doesn't appear among the recorded calls.
    static void storeLegacyKey() {
        ASSERT_EQ(systemKeyStore()->add(legacyKeyQuery(), sampleKey.toUtf8()), KeyStatus::success);
    }

    bool localItemExists() const {
        return systemKeyStore()->exists(keychainQuery(publishingKeyAccount())) == KeyStatus::success;
    }

    // Builds the expected recording: one copy for each item, in the given order, with interaction
    // allowed.
    static std::vector<RecordingKeyStore::Call> probes(std::initializer_list<KeyItem> items) {
        std::vector<RecordingKeyStore::Call> calls;
        for (const KeyItem& item : items)
            calls.push_back({Primitive::copy, item, true});
        return calls;
    }
};

const KeyItem localItem = keychainQuery(publishingKeyAccount());

TEST_F(KeyringLoadStoredKey, WithNoItemAnywhereProbesAllThreeAndSavesNothing) {
    const auto outcome = load();
    ASSERT_FALSE(outcome.error);
    // The outer value says that the load finished; the inner optional is empty because no key was
    // found.
    EXPECT_FALSE(*outcome.value);
    EXPECT_EQ(recording->calls(), probes({localItem, iCloudKeyQuery(), legacyKeyQuery()}));
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(localItemExists());
}

TEST_F(KeyringLoadStoredKey, MigratesTheEarlierKeyOnceTheServiceConfirmsIt) {
    storeLegacyKey();
    service.enqueue(
        ScriptedAnswer::respond(200, {{"Content-Type", "application/json"}}, R"({"authorized":true})"));
    const auto first = load();
    ASSERT_FALSE(first.error);
    EXPECT_TRUE(gave(*first.value, sampleKey));
    ASSERT_EQ(service.requests().size(), 1);
    // Comparing inside EXPECT_TRUE keeps the header, and the key in it, out of the failure output.
    EXPECT_TRUE(service.requests()[0].headerValues("Authorization") == QList{"Bearer " + sampleKey.toUtf8()});
    EXPECT_TRUE(gave(keys.readLocalKey(false), sampleKey));

    // Taken after the readLocalKey check above, since that read is recorded too. The slice below
    // then holds just the second load's calls.
    const std::size_t before = recording->calls().size();
    const auto second = load();
    ASSERT_FALSE(second.error);
    EXPECT_TRUE(gave(*second.value, sampleKey));
    const std::vector<RecordingKeyStore::Call> calls = recording->calls();
    EXPECT_EQ(std::vector(calls.begin() + qsizetype(before), calls.end()), probes({localItem}));
    // Still one request in total: the second load found the saved local key and didn't ask the
    // service again.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(KeyringLoadStoredKey, AnEarlierKeyTheServiceRejectsIsNeitherSavedNorReturned) {
    storeLegacyKey();
    service.enqueue(ScriptedAnswer::respond(401));
    const auto outcome = load();
    ASSERT_NE(outcome.errorAs<UserFacingError>(), nullptr);
    EXPECT_EQ(outcome.errorAs<UserFacingError>()->message(), "Tonwick rejected the publishing key.");
    EXPECT_FALSE(localItemExists());
}

TEST_F(KeyringLoadStoredKey, AnInvalidLocalKeyFailsWithoutLookingFurther) {
    ASSERT_EQ(systemKeyStore()->add(localItem, "not a key"), KeyStatus::success);
    // A usable legacy key is present, so the failure shows that an invalid local item stops the
    // search instead of counting as missing.
    storeLegacyKey();
    const auto outcome = load();
    ASSERT_NE(outcome.errorAs<UserFacingError>(), nullptr);
    EXPECT_EQ(outcome.errorAs<UserFacingError>()->message(), test::invalidKey);
    EXPECT_EQ(recording->calls(), probes({localItem}));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(KeyringLoadStoredKey, ACancelledCallerDropsTheReadAndMigratesNothing) {
    storeLegacyKey();
    std::stop_source caller;
    caller.request_stop();
    const auto outcome = load(caller.get_token());
    EXPECT_NE(outcome.errorAs<CancellationError>(), nullptr);
    // The stored-key read still makes both of its probes although the stop was requested
    // beforehand. The load then ends before the legacy item is probed, so there is nothing to
    // confirm or save.
    EXPECT_EQ(recording->calls(), probes({localItem, iCloudKeyQuery()}));
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(localItemExists());
}

} // namespace
} // namespace tonwick
