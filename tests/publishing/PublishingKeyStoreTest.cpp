/*
 * Tests the key store's decisions on an in-memory backend that can be locked or made to return a
 * chosen status. They cover how items are named, which statuses mean that nothing was found, what
 * counts as a valid key and in which order items are tried. Setup goes directly to the backend, so
 * a recorder placed in front of it sees just the calls made by the key store.
 */
#include "publishing/PublishingKeyStore.h"

#include "KeyStoreChecks.h"
#include "platform/BuildSettings.h"
#include "support/InMemoryKeyStore.h"
#include "support/KeyStorePrinters.h"
#include "support/RecordingKeyStore.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace tonwick {
namespace {

using test::failureOf;
using test::gave;
using test::InMemoryKeyStore;
using test::RecordingKeyStore;
using test::sampleKey;
using Primitive = RecordingKeyStore::Primitive;

const KeyItem localItem = keychainQuery(publishingKeyAccount());

// Passes the length along because a string_view need not end in a null character.
QString setting(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

TEST(PublishingKeyItems, NameTheServiceTheCatalogueHostAndTheMakersGroup) {
    // The account is the host part of the catalogue's base URL, so changing that host changes
    // which item is looked up.
    EXPECT_EQ(publishingKeyAccount(), QUrl(setting(buildSettings::catalogueBaseURL)).host());
    EXPECT_EQ(localItem, (KeyItem{"org.larkmoor.tonwick.Publishing", publishingKeyAccount()}));
    const QString group = setting(buildSettings::developerTeamID) + ".org.larkmoor.tonwick";
    // The synchronised item shares the local one's service and account; the flag and the access
    // group tell them apart.
    EXPECT_EQ(iCloudKeyQuery(),
              (KeyItem{"org.larkmoor.tonwick.Publishing", publishingKeyAccount(), true, group}));
    // The legacy account comes from its own setting and doesn't follow the catalogue's host.
    EXPECT_EQ(legacyKeyQuery(), (KeyItem{"com.qorvel.stagehall.InspectorPublishing",
                                         setting(buildSettings::legacyKeychainAccount)}));
}

// The same status can mean different things. A missing item gives nothing in both stores; a locked
// one gives nothing just for a silent read. A refused or unavailable store gives nothing for the
// synchronised item but is a failure for the local one.
TEST(PublishingKeyStore, CopyKeyDataTellsNothingFromFailureByStatus) {
    enum class Outcome { data, nothing, failure };
    struct Case {
        const char* name;
        // Without a value the backend answers from what it really holds.
        std::optional<KeyStatus> forced;
        // Selects both the item and the matching argument to copyKeyData, so the two agree in each
        // case.
        bool iCloud;
        bool allowInteraction;
        Outcome outcome;
    };
    const Case cases[] = {
        {"stored data", std::nullopt, false, false, Outcome::data},
        {"no item", KeyStatus::itemNotFound, false, true, Outcome::nothing},
        {"no synchronised item", KeyStatus::itemNotFound, true, false, Outcome::nothing},
        {"locked, silent read", KeyStatus::interactionNotAllowed, false, false, Outcome::nothing},
        {"locked, interactive read", KeyStatus::interactionNotAllowed, false, true, Outcome::failure},
        {"synchronised store refuses", KeyStatus::missingEntitlement, true, true, Outcome::nothing},
        {"local store refuses", KeyStatus::missingEntitlement, false, true, Outcome::failure},
        {"no synchronised store", KeyStatus::notAvailable, true, false, Outcome::nothing},
        {"no local store", KeyStatus::notAvailable, false, false, Outcome::failure},
        {"success without data", KeyStatus::success, false, true, Outcome::failure},
        {"duplicate", KeyStatus::duplicateItem, false, true, Outcome::failure},
        {"store failure", KeyStatus::failed, true, true, Outcome::failure},
    };
    for (const Case& c : cases) {
        auto memory = std::make_shared<InMemoryKeyStore>();
        memory->setSynchronizedItemsAvailable(true);
        const KeyItem item = c.iCloud ? iCloudKeyQuery() : localItem;
        // An item is stored even for the cases named as missing, so their result comes from the
        // forced status alone.
        ASSERT_EQ(memory->add(item, "stored"), KeyStatus::success);
        // Comes after the add, which must first succeed with the backend's own status.
        memory->forceStatus(c.forced);
        const PublishingKeyStore keys(memory);
        std::optional<QByteArray> data;
        // A throwing call leaves data empty, so the message is what tells a failure from nothing
        // found.
        const auto failure = failureOf([&] { data = keys.copyKeyData(item, c.iCloud, c.allowInteraction); });
        switch (c.outcome) {
        case Outcome::data:
            EXPECT_EQ(data, QByteArray("stored")) << c.name;
            EXPECT_FALSE(failure) << c.name;
            break;
        case Outcome::nothing:
            EXPECT_FALSE(data) << c.name;
            EXPECT_FALSE(failure) << c.name;
            break;
        case Outcome::failure:
            EXPECT_EQ(failure, test::readFailure) << c.name;
            break;
        }
    }
}

TEST(PublishingKeyStore, AnItemWithoutAValidKeyIsAnError) {
    const QByteArray valid = sampleKey.toUtf8();
    // A valid key is exactly 64 lower-case hex digits. These break that by being one short, in
    // upper case, followed by a newline, preceded by a byte order mark, not valid UTF-8, or empty.
    // Nothing is trimmed or converted to make them fit, and an empty item is an error instead of a
    // missing key.
    const QByteArray invalid[] = {
        valid.left(63),
        valid.toUpper(),
        valid + '\n',
        "\xEF\xBB\xBF" + valid,
        QByteArray(valid).replace(0, 1, "\xff"),
        QByteArray(),
    };
    for (const QByteArray& data : invalid) {
        auto memory = std::make_shared<InMemoryKeyStore>();
        memory->setSynchronizedItemsAvailable(true);
        ASSERT_EQ(memory->add(localItem, data), KeyStatus::success);
        ASSERT_EQ(memory->add(iCloudKeyQuery(), data), KeyStatus::success);
        ASSERT_EQ(memory->add(legacyKeyQuery(), data), KeyStatus::success);
        const PublishingKeyStore keys(memory);
        // The message gives just the size, so a failing check doesn't print the stored bytes.
        EXPECT_EQ(failureOf([&] { keys.readLocalKey(false); }), test::invalidKey) << data.size() << " bytes";
        EXPECT_EQ(failureOf([&] { keys.readICloudKey(true); }), test::invalidKey) << data.size() << " bytes";
        // The legacy item has its own message; the local and synchronised ones share theirs.
        EXPECT_EQ(failureOf([&] { keys.readLegacyPublishingKey(); }), test::legacyFailure)
            << data.size() << " bytes";
    }
}

TEST(PublishingKeyStore, ReadStoredKeyTriesTheSynchronisedItemOnlyWhenTheLocalOneIsMissing) {
    auto memory = std::make_shared<InMemoryKeyStore>();
    memory->setSynchronizedItemsAvailable(true);
    auto recording = std::make_shared<RecordingKeyStore>(memory);
    const PublishingKeyStore keys(recording);
    ASSERT_EQ(memory->add(iCloudKeyQuery(), test::otherKey.toUtf8()), KeyStatus::success);
    EXPECT_TRUE(gave(keys.readStoredKey(), test::otherKey));

    ASSERT_EQ(memory->add(localItem, sampleKey.toUtf8()), KeyStatus::success);
    // The synchronised item still holds the other key, so this result shows that the local one
    // takes precedence.
    EXPECT_TRUE(gave(keys.readStoredKey(), sampleKey));

    ASSERT_EQ(memory->update(localItem, "not a key"), KeyStatus::success);
    EXPECT_EQ(failureOf([&] { keys.readStoredKey(); }), test::invalidKey);

    // The first read needs two copies because the local item is missing. The second finds a valid
    // local key and the third an invalid one, so each stops after one copy: four in all.
    const std::vector<RecordingKeyStore::Call> expected = {
        {Primitive::copy, localItem, true},
        {Primitive::copy, iCloudKeyQuery(), true},
        {Primitive::copy, localItem, true},
        {Primitive::copy, localItem, true},
    };
    EXPECT_EQ(recording->calls(), expected);
}

// A save that removed the old item before writing the new one could lose both keys when the write
// fails.
TEST(PublishingKeyStore, AFailedSaveLeavesThePreviousKey) {
    auto memory = std::make_shared<InMemoryKeyStore>();
    const PublishingKeyStore keys(memory);
    keys.saveKey(sampleKey);
    memory->setLocked(true);
    EXPECT_EQ(failureOf([&] { keys.saveKey(test::otherKey); }), test::saveFailure);
    // Unlocked again because a silent read of a locked item gives nothing, which would look like a
    // lost key.
    memory->setLocked(false);
    EXPECT_TRUE(gave(keys.readLocalKey(false), sampleKey));
}

TEST(PublishingKeyStore, DeletingNothingSucceedsAndTheLegacyProbeNeverFails) {
    auto memory = std::make_shared<InMemoryKeyStore>();
    const PublishingKeyStore keys(memory);
    EXPECT_FALSE(failureOf([&] { keys.deleteLocalKey(); }));
    EXPECT_FALSE(keys.hasLegacyPublishingKey());
    // This isn't a valid key, which shows that the probe looks for the item and not at its
    // content.
    ASSERT_EQ(memory->add(legacyKeyQuery(), "anything"), KeyStatus::success);
    EXPECT_TRUE(keys.hasLegacyPublishingKey());
    memory->setLocked(true);
    EXPECT_TRUE(keys.hasLegacyPublishingKey());
    // No local item was ever saved here, yet the locked store makes the deletion fail instead of
    // passing as nothing to delete.
    EXPECT_EQ(failureOf([&] { keys.deleteLocalKey(); }), test::removeFailure);
    memory->forceStatus(KeyStatus::failed);
    // The legacy item is still stored; a backend error makes the probe answer false instead of
    // throwing.
    EXPECT_FALSE(keys.hasLegacyPublishingKey());
}

} // namespace
} // namespace tonwick
