#pragma once
// The manifest of a sealed bundle (Contents/_CodeSignature/seal.json): the bundle's identifier, team and
// version, and every item of the bundle but Contents/_CodeSignature, sorted by path bytes.

#include "platform/json/Json.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tonwick::QorvelSelfUpdater {

struct SealedItem {
    enum class Type { folder, file, link };

    // Relative to the bundle, "/" between components; UTF-8.
    QByteArray path;
    Type type = Type::file;
    // Files and folders: the permission bits (never set-id, sticky, group- or world-writable).
    int mode = 0;
    // Files only.
    qint64 size = 0;
    QByteArray sha256;
    // The owner-execute bit of `mode`, kept for readers of the manifest that know no modes.
    bool executable = false;
    // Links only: the target as written.
    QByteArray target;

    json::Json toJson() const;
    static SealedItem fromJson(const json::Json& json);

    bool operator==(const SealedItem&) const = default;
};

struct SealManifest {
    QString bundleIdentifier;
    QString teamID;
    QString version;
    std::vector<SealedItem> items;

    json::Json toJson() const;
    static SealManifest fromJson(const json::Json& json);

    // The bytes of seal.json.
    QByteArray encoded() const;
    // Throws SealError when the bytes are no manifest.
    static SealManifest decode(const QByteArray& bytes);

    bool operator==(const SealManifest&) const = default;
};

} // namespace tonwick::QorvelSelfUpdater
