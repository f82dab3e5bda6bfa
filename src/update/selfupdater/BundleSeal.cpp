/*
 * Writes and checks a bundle's seal, a signed manifest of its contents. Sealing scans the bundle,
 * encodes the manifest and signs those bytes; checking scans again, verifies the signature over
 * the stored bytes, and only then decodes them and compares identity and items. Both directions
 * rely on the scan leaving out the seal folder and on the path order of its items.
 */
#include "update/selfupdater/BundleSeal.h"

#include "platform/Bundle.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "update/selfupdater/BundleContents.h"
#include "update/selfupdater/SealError.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace tonwick::QorvelSelfUpdater {
namespace {

// Signatures cover this prefix and the manifest, so that a seal signature means nothing anywhere else.
constexpr QByteArrayView signatureDomain = "qorvel-bundle-seal-v1\n";

// Sealing and checking both build their message here; a change to it invalidates every existing
// seal.
QByteArray signedBytes(const QByteArray& manifest) {
    return signatureDomain.toByteArray() + manifest;
}

std::string text(const QString& value) {
    return "\"" + value.toStdString() + "\"";
}

struct BundleInfo {
    std::optional<QString> identifier;
    std::optional<QString> version;
};

BundleInfo readInfo(const QByteArray& root) {
    const Bundle bundle(QFile::decodeName(root));
    return {bundle.infoString("CFBundleIdentifier"), bundle.infoString("CFBundleShortVersionString")};
}

// Gives the check a single error type for an unreadable bundle: a SealError passes with its own
// text, other standard exceptions are wrapped in one. Sealing calls scanBundle directly and lets
// file errors through.
BundleContents scan(const QByteArray& root) {
    try {
        return scanBundle(root);
    } catch (const SealError&) {
        throw;
    } catch (const std::exception& error) {
        throw SealError(std::string("the bundle cannot be read: ") + error.what());
    }
}

// Walks both lists side by side, which works only while both are sorted by path bytes. With a, c
// sealed and a, b, c found, the a's match, then b sorts before c and is reported as not in the
// seal. Empty text means no difference.
std::string firstDifference(const std::vector<SealedItem>& sealed, const std::vector<SealedItem>& found) {
    auto sealedItem = sealed.begin();
    auto foundItem = found.begin();
    while (sealedItem != sealed.end() || foundItem != found.end()) {
        // Once one list is exhausted, the other's next item is the difference; the end tests come
        // first so that no end iterator is read.
        if (foundItem == found.end() || (sealedItem != sealed.end() && sealedItem->path < foundItem->path))
            return text(QString::fromUtf8(sealedItem->path)) + " is missing";
        if (sealedItem == sealed.end() || foundItem->path < sealedItem->path)
            return text(QString::fromUtf8(foundItem->path)) + " is not in the seal";
        if (*sealedItem != *foundItem)
            return text(QString::fromUtf8(foundItem->path)) + " differs from the sealed item";
        ++sealedItem;
        ++foundItem;
    }
    return {};
}

} // namespace

SealManifest sealBundle(const QByteArray& root, const Ed25519PrivateKey& key, const QString& teamID) {
    if (!isTeamID(teamID))
        throw std::invalid_argument("a team identifier is 10 capital letters or digits: " +
                                    teamID.toStdString());
    const BundleInfo info = readInfo(root);
    if (!info.identifier || !info.version)
        throw SealError("Contents/Info.plist must name CFBundleIdentifier and CFBundleShortVersionString");
    // The scan runs before the seal folder is created and written below.
    SealManifest manifest{*info.identifier, teamID, *info.version, scanBundle(root).items};
    // Encoded once, so that the bytes written and the bytes signed are the same.
    const QByteArray manifestBytes = manifest.encoded();
    const QByteArray folder = childPath(root, sealFolder);
    createFolder(folder);
    writeFileAtomically(childPath(folder, manifestName), manifestBytes);
    writeFileAtomically(childPath(folder, signatureName), key.sign(signedBytes(manifestBytes)));
    return manifest;
}

SealManifest checkBundleSeal(const QByteArray& root, const std::optional<SealRequirement>& requirement) {
    const BundleContents contents = scan(root);
    if (!contents.manifest || !contents.signature)
        throw SealError("the bundle has no seal");
    // Without a requirement the signature only has to be present: neither it nor the team is
    // checked, and the result says just that the bundle matches its own manifest.
    if (requirement) {
        const std::vector<QByteArray> keys = requirement->trust.keysFor(requirement->teamID);
        // One matching key is enough. A team without keys gives an empty list, for which any_of is
        // false, so the seal is refused.
        const bool signedByTrustedKey = std::ranges::any_of(keys, [&](const QByteArray& publicKey) {
            return isValidEd25519Signature(publicKey, signedBytes(*contents.manifest), *contents.signature);
        });
        if (!signedByTrustedKey)
            throw SealError("the seal is not signed by a key trusted for the team " +
                            text(requirement->teamID));
    }
    // The signature was checked over these same raw bytes, not over a re-encoded manifest, so
    // formatting differences cannot matter.
    const SealManifest manifest = SealManifest::decode(*contents.manifest);
    if (requirement && manifest.teamID != requirement->teamID)
        throw SealError("the seal names the team " + text(manifest.teamID));
    if (requirement && manifest.bundleIdentifier != requirement->bundleIdentifier)
        throw SealError("the seal names the bundle identifier " + text(manifest.bundleIdentifier));
    const BundleInfo info = readInfo(root);
    // An identifier or version missing from Info.plist compares unequal to the sealed text and is
    // refused here.
    if (info.identifier != manifest.bundleIdentifier || info.version != manifest.version)
        throw SealError("Contents/Info.plist does not name the sealed identifier and version");
    if (const std::string difference = firstDifference(manifest.items, contents.items); !difference.empty())
        throw SealError(difference);
    return manifest;
}

} // namespace tonwick::QorvelSelfUpdater
