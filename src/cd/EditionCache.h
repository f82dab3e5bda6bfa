#pragma once
// The seven-day cache of edition lookups: one file per disc id, "<disc id>.json", holding a useful answer's
// body exactly as received. Nothing here fails: a missing, old or unreadable entry is simply not there, and a
// write that fails leaves the cache as it was.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace tonwick {

class EditionCache {
public:
    // Entries whose content is older than this are not used.
    static constexpr std::chrono::seconds maximumAge{604800};

    explicit EditionCache(QUrl directory)
        : directory_(std::move(directory)) {}

    // "Tonwick/AudioCDMetadata/" in the user's cache folder.
    static QUrl defaultDirectory();

    const QUrl& directory() const { return directory_; }

    // The entry's body when its content was modified less than maximumAge ago, or is dated in the future.
    // discID must be a lookup disc id.
    std::optional<QByteArray> youngEntry(const QString& discID) const;

    // Replaces the entry atomically, creating the folder with its parents first.
    void store(const QString& discID, const QByteArray& body) const;

private:
    QByteArray entryPath(const QString& discID) const;

    QUrl directory_;
};

} // namespace tonwick
