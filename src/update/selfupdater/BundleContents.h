#pragma once
// What a bundle holds, as its seal sees it: every item but the seal folder, with the sizes, digests and
// executable bits of its files and the targets of its links, and the two seal files.

#include "update/selfupdater/SealManifest.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace tonwick::QorvelSelfUpdater {

inline constexpr char sealFolder[] = "Contents/_CodeSignature";
inline constexpr char manifestName[] = "seal.json";
inline constexpr char signatureName[] = "seal.sig";
inline constexpr qint64 maximumManifestSize = 16 * 1024 * 1024;
inline constexpr qint64 signatureSize = 64;

struct BundleContents {
    // Sorted by path bytes.
    std::vector<SealedItem> items;
    std::optional<QByteArray> manifest;
    std::optional<QByteArray> signature;
};

// Walks the bundle at root without following any link and hashes every file. Throws SealError for what no
// sealed bundle may hold: devices, FIFOs, sockets, set-id bits, files or folders writable by their group or
// by others, hard links, names that are not UTF-8, links
// that do not stay inside the bundle, anything in the seal folder but the two seal files, seal files over
// their size. File-system errors propagate (root that is a link or no folder included).
BundleContents scanBundle(const QByteArray& root);

} // namespace tonwick::QorvelSelfUpdater
