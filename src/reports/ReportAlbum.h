#pragma once
// Albums of reports: which reports form one album, each album's summary values, and the sorted album list.
// Albums are values computed on demand from a report list; they are never stored.

#include "platform/Timestamp.h"
#include "reports/ReportList.h"
#include "reports/TonwickReport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tonwick {

struct ReportAlbum {
    // Album title and display artist, trimmed and lower-cased (canonically composed, so equivalent texts
    // meet); the disc key for CD reports without an artist.
    struct ID {
        QString title;
        QString artist;
        std::optional<QString> disc;

        bool operator==(const ID&) const = default;
    };

    // One measurement over an album: finite values only; minimum, maximum and average absent when count is 0.
    struct Measurements {
        int count = 0;
        std::optional<double> minimum;
        std::optional<double> maximum;
        std::optional<double> average;

        bool operator==(const Measurements&) const = default;
    };

    ID id;
    // The first report's album as stored, or "Tracks Without an Album".
    QString title;
    QString artist;
    int count = 0;
    int completeCount = 0;
    // Sum of the positive finite durations, seconds.
    double duration = 0;
    // Distinct codecs in scalar order joined by " / ".
    QString formats;
    QStringList recordingFormats;
    QList<qint64> years;
    QStringList catalogNumbers;
    std::optional<Timestamp> lastAnalyzed;
    Measurements plr;
    Measurements psr;
    Measurements dr;
    Measurements loudness;
    Measurements loudnessRange;
    Measurements peak;

    // The album identity of a report.
    static ID albumID(const TonwickReport& report);
    // The reports of each album identity, each list in input order.
    static QHash<ID, QList<TonwickReport>> groupedByAlbum(const QList<TonwickReport>& reports);
    // One album from its first report and all reports of its group.
    static ReportAlbum fromReports(const TonwickReport& first, const QList<TonwickReport>& group);
    // albumID of every report, in list order.
    static std::vector<ID> albumIDs(const QList<TonwickReport>& reports);
    static std::vector<ID> albumIDs(const ReportList& reports);
    // One album per identity, sorted by title and artist in the localised standard order, then by disc key
    // (absent as empty) in scalar order.
    static QList<ReportAlbum> albums(const QList<TonwickReport>& reports);
    // The same for reports whose identities are known: ids[i] is albumID(reports[i]).
    static QList<ReportAlbum> albums(const QList<TonwickReport>& reports, const std::vector<ID>& ids);
    static QList<ReportAlbum> albums(const ReportList& reports, const std::vector<ID>& ids);
    // Two album lists sorted as albums() sorts them, as one list sorted the same way.
    static QList<ReportAlbum> mergedAlbums(QList<ReportAlbum> a, QList<ReportAlbum> b);
    static Measurements makeMeasurements(const std::vector<std::optional<double>>& values);

    // Sort keys of the album table.
    double averagePLRSortValue() const;
    double minimumPSRSortValue() const;
    double averageDRSortValue() const;
    Timestamp lastAnalyzedSortValue() const;
};

size_t qHash(const ReportAlbum::ID& id, size_t seed = 0) noexcept;

} // namespace tonwick
