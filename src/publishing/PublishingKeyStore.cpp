/*
 * Moves the publishing key between the program and the key store, and turns the store's status
 * codes into a result, an empty result or a user-facing error. The query functions choose the
 * item. Reads of the local and the synchronised item pass through copyKeyData, which judges the
 * status, and then keyIn, which judges the bytes; the legacy read does both itself. Saving does
 * not test the format, so a malformed key shows up as an error at the next read.
 */
#include "publishing/PublishingKeyStore.h"

#include "platform/BuildSettings.h"
#include "platform/UserFacingError.h"
#include "publishing/CatalogueAddress.h"
#include "publishing/PublishingKey.h"

#include <QUrl>

namespace tonwick {
namespace {

// Functions rather than constants, so items can be made during static initialisation elsewhere.
QString publishingService() {
    return QStringLiteral("org.larkmoor.tonwick.Publishing");
}
QString legacyService() {
    return QStringLiteral("com.qorvel.stagehall.InspectorPublishing");
}
QString bundleIdentifier() {
    return QStringLiteral("org.larkmoor.tonwick");
}

QString fromSetting(std::string_view setting) {
    return QString::fromUtf8(setting.data(), qsizetype(setting.size()));
}

// The data as a key: valid UTF-8 that passes the key format test, byte for byte.
std::optional<QString> keyIn(const QByteArray& data) {
    const QString text = QString::fromUtf8(data);
    // Decoding replaces malformed bytes with U+FFFD, so encoding back gives other bytes and the
    // data is refused. A key with a trailing newline survives the round trip, but its 65 bytes
    // fail the format test.
    if (text.toUtf8() != data || !isValidPublishingKey(text))
        return std::nullopt;
    return text;
}

// Being noreturn, it can stand as the last statement of a function that returns a value.
[[noreturn]] void fail(const char* message) {
    throw UserFacingError(QString::fromUtf8(message));
}

} // namespace

QString publishingKeyAccount() {
    return defaultBaseURL().host(QUrl::FullyEncoded);
}

KeyItem keychainQuery(const QString& account) {
    return {publishingService(), account};
}

// Service and account are those of the local item; the flag and the access group, team identifier,
// dot and bundle identifier, set it apart.
KeyItem iCloudKeyQuery() {
    return {publishingService(), publishingKeyAccount(), true,
            fromSetting(buildSettings::developerTeamID) + u'.' + bundleIdentifier()};
}

KeyItem legacyKeyQuery() {
    return {legacyService(), fromSetting(buildSettings::legacyKeychainAccount)};
}

void PublishingKeyStore::saveKeyData(const QByteArray& data, const QString& account) const {
    const KeyItem item = keychainQuery(account);
    KeyStatus status = store_->update(item, data);
    // Only a missing item leads to an add; any other failed update goes straight to the error,
    // with its status kept.
    if (status == KeyStatus::itemNotFound)
        status = store_->add(item, data);
    if (status != KeyStatus::success)
        fail("The Tonwick publishing key couldn’t be saved to the keyring.");
}

void PublishingKeyStore::saveKey(const QString& key) const {
    saveKeyData(key.toUtf8(), publishingKeyAccount());
}

std::optional<QByteArray> PublishingKeyStore::copyKeyData(const KeyItem& query, bool iCloud,
                                                          bool allowInteraction) const {
    KeyCopy copy = store_->copy(query, allowInteraction);
    switch (copy.status) {
    case KeyStatus::itemNotFound:
        return std::nullopt;
    case KeyStatus::interactionNotAllowed:
        // A caller that ruled out interaction expects this answer and gets nothing; a caller that
        // allowed it gets the error.
        if (!allowInteraction)
            return std::nullopt;
        break;
    case KeyStatus::missingEntitlement:
    case KeyStatus::notAvailable:
        // Only the synchronised item may lack its store or entitlement; for another item the same
        // statuses are failures.
        if (iCloud)
            return std::nullopt;
        break;
    case KeyStatus::success:
        // Success without data breaks out to the error, so it is not mistaken for a missing item.
        if (copy.data)
            return std::move(copy.data);
        break;
    default:
        break;
    }
    fail("Tonwick couldn’t read the publishing connection from the keyring.");
}

std::optional<QString> PublishingKeyStore::readLocalKey(bool allowInteraction) const {
    return readKey(keychainQuery(publishingKeyAccount()), false, allowInteraction);
}

std::optional<QString> PublishingKeyStore::readICloudKey(bool allowInteraction) const {
    return readKey(iCloudKeyQuery(), true, allowInteraction);
}

void PublishingKeyStore::deleteLocalKey() const {
    const KeyStatus status = store_->remove(keychainQuery(publishingKeyAccount()));
    if (status != KeyStatus::success && status != KeyStatus::itemNotFound)
        fail("The Tonwick publishing key couldn’t be removed from the keyring.");
}

bool PublishingKeyStore::hasLegacyPublishingKey() const {
    return store_->exists(legacyKeyQuery()) == KeyStatus::success;
}

std::optional<QString> PublishingKeyStore::readLegacyPublishingKey() const {
    const KeyCopy copy = store_->copy(legacyKeyQuery(), true);
    if (copy.status == KeyStatus::itemNotFound)
        return std::nullopt;
    // Data that is no valid key falls through to the error, so an empty result means only that the
    // item does not exist.
    if (copy.status == KeyStatus::success && copy.data)
        if (std::optional<QString> key = keyIn(*copy.data))
            return key;
    fail("Qorvel couldn’t read the Tonwick publishing key from the keyring.");
}

std::optional<QString> PublishingKeyStore::readStoredKey() const {
    if (std::optional<QString> key = readLocalKey(true))
        return key;
    return readICloudKey(true);
}

std::optional<QString> PublishingKeyStore::readKey(const KeyItem& query, bool iCloud,
                                                   bool allowInteraction) const {
    const std::optional<QByteArray> data = copyKeyData(query, iCloud, allowInteraction);
    if (!data)
        return std::nullopt;
    if (std::optional<QString> key = keyIn(*data))
        return key;
    fail("The Tonwick publishing key couldn’t be read from the keyring.");
}

} // namespace tonwick
