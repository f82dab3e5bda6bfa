/*
 * Takes stock of a bundle in one walk that opens no links, producing the item list that sealing
 * records and checking compares. Each entry is first tested for what a bundle may not hold, then
 * either read as a seal file or added as an item. Links are collected on the way and judged after
 * the walk, when the whole tree is known.
 */
#include "update/selfupdater/BundleContents.h"

#include "platform/Digest.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"
#include "platform/files/NoFollowWalk.h"
#include "update/selfupdater/BundleLinks.h"
#include "update/selfupdater/SealError.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace tonwick::QorvelSelfUpdater {
namespace {

std::string quoted(const QByteArray& path) {
    return "\"" + QString::fromUtf8(path).toStdString() + "\"";
}

// Invalid bytes decode to replacement characters, which encode back to different bytes, so the
// round trip exposes them.
bool isUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The whole file when it holds at most `limit` bytes.
QByteArray readSealFile(int descriptor, const QByteArray& path, qint64 limit) {
    // One byte more than the limit is requested, so an oversized file shows itself without being
    // read to its end. With a limit of 64, a 65-byte file fills the buffer and is refused; a
    // shorter file is returned as it is.
    QByteArray bytes(static_cast<qsizetype>(limit) + 1, Qt::Uninitialized);
    bytes.truncate(
        static_cast<qsizetype>(readFully(descriptor, bytes.data(), static_cast<size_t>(bytes.size()), path)));
    if (bytes.size() > limit)
        throw SealError(quoted(path) + " is larger than a seal file may be");
    return bytes;
}

// State of one walk: visit runs for each entry, then finish runs once, since it moves the result
// out.
class Scan {
public:
    explicit Scan(const QByteArray& root)
        : root_(root) {}

    void visit(const WalkedEntry& entry, int contents) {
        const QByteArray& path = entry.path;
        if (!isUtf8(path))
            throw SealError("an item's name is not UTF-8: " + quoted(path));
        if (entry.kind == WalkedEntry::Kind::other)
            throw SealError(quoted(path) + " is a device, FIFO or socket");
        if (entry.setID)
            throw SealError(quoted(path) + " has a set-user-id or set-group-id bit");
        // Links are exempt because their own permission bits do not guard anything; Linux reports
        // them as writable by everyone.
        if (entry.kind != WalkedEntry::Kind::symbolicLink && (entry.permissions & (S_IWGRP | S_IWOTH)))
            throw SealError(quoted(path) + " is writable by its group or by others");
        // Only regular files are tested, as folders commonly have a link count above one.
        if (entry.kind == WalkedEntry::Kind::regularFile && entry.linkCount > 1)
            throw SealError(quoted(path) + " is a hard link");
        // The seal folder itself never becomes an item, so a bundle gives the same list before and
        // after it is sealed.
        if (path == sealFolder) {
            if (entry.kind != WalkedEntry::Kind::folder)
                throw SealError(quoted(path) + " is not a folder");
            return;
        }
        // The added slash keeps a sibling such as "Contents/_CodeSignature2" out of this branch;
        // it is listed like other items.
        if (path.startsWith(QByteArray(sealFolder) + '/')) {
            readSealItem(entry, contents);
            return;
        }
        SealedItem item;
        item.path = path;
        switch (entry.kind) {
        case WalkedEntry::Kind::folder:
            item.type = SealedItem::Type::folder;
            item.mode = static_cast<int>(entry.permissions);
            break;
        case WalkedEntry::Kind::regularFile:
            item.type = SealedItem::Type::file;
            item.mode = static_cast<int>(entry.permissions);
            item.size = entry.size;
            // The bytes come from the descriptor the walk supplies; the joined path is passed as
            // the file's name.
            item.sha256 = sha256OfOpenFile(contents, childPath(root_, path)).toHex();
            item.executable = entry.ownerExecutable;
            break;
        case WalkedEntry::Kind::symbolicLink:
            if (!isUtf8(entry.linkTarget))
                throw SealError(quoted(path) + " is a link whose target is not UTF-8");
            item.type = SealedItem::Type::link;
            item.target = entry.linkTarget;
            links_.emplace(path, entry.linkTarget);
            break;
        // Already refused at the top of visit; the case keeps the switch complete.
        case WalkedEntry::Kind::other:
            break;
        }
        result_.items.push_back(std::move(item));
    }

    BundleContents finish() {
        // Depth first is not path order: "a/b" comes after "a.txt".
        std::ranges::sort(result_.items, {}, &SealedItem::path);
        // This has to wait for the end of the walk: a link's way may lead through another link
        // that was visited later.
        for (const auto& [path, target] : links_)
            if (!linkStaysInside(links_, path))
                throw SealError(quoted(path) + " is a link that leads outside the bundle");
        // A member is not moved implicitly on return, so without the move the whole list would be
        // copied.
        return std::move(result_);
    }

private:
    void readSealItem(const WalkedEntry& entry, int contents) {
        const QByteArray name = lastComponent(entry.path);
        const QByteArray path = childPath(root_, entry.path);
        // The parent must be the seal folder itself, so a "seal.json" in a subfolder is refused,
        // as is the subfolder.
        const bool sealFile =
            entry.kind == WalkedEntry::Kind::regularFile && parentPath(entry.path) == sealFolder;
        if (sealFile && name == manifestName)
            result_.manifest = readSealFile(contents, path, maximumManifestSize);
        else if (sealFile && name == signatureName)
            result_.signature = readSealFile(contents, path, signatureSize);
        else
            throw SealError(quoted(entry.path) + " does not belong in the seal folder");
    }

    QByteArray root_;
    BundleContents result_;
    std::map<QByteArray, QByteArray> links_;
};

} // namespace

BundleContents scanBundle(const QByteArray& root) {
    Scan scan(root);
    walkWithoutFollowing(root,
                         [&scan](const WalkedEntry& entry, int contents) { scan.visit(entry, contents); });
    return scan.finish();
}

} // namespace tonwick::QorvelSelfUpdater
