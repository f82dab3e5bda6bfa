#include "interface/catalogue/CatalogueWindowOrder.h"

#include "platform/TextOrder.h"

#include <algorithm>
#include <optional>

namespace tonwick {
namespace {

template <typename T> int compareValues(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

int compareReports(const TonwickReport& a, const TonwickReport& b, TrackSortKey key,
                   const LocalizedStandardOrder& text) {
    switch (key) {
    case TrackSortKey::title:
        return text.compare(a.titleSortValue(), b.titleSortValue());
    case TrackSortKey::album:
        return text.compare(a.albumSortValue(), b.albumSortValue());
    case TrackSortKey::format:
        return text.compare(a.formatSortValue(), b.formatSortValue());
    case TrackSortKey::plr:
        return compareValues(a.plrSortValue(), b.plrSortValue());
    case TrackSortKey::psr:
        return compareValues(a.psrSortValue(), b.psrSortValue());
    case TrackSortKey::dr:
        return compareValues(a.drSortValue(), b.drSortValue());
    case TrackSortKey::analyzed:
        return compareValues(a.analyzedSortValue(), b.analyzedSortValue());
    case TrackSortKey::disc:
        return compareValues(a.discSortValue(), b.discSortValue());
    case TrackSortKey::track:
        return compareValues(a.trackSortValue(), b.trackSortValue());
    }
    return 0;
}

int compareAlbums(const ReportAlbum& a, const ReportAlbum& b, AlbumSortKey key,
                  const LocalizedStandardOrder& text) {
    switch (key) {
    case AlbumSortKey::title:
        return text.compare(a.title, b.title);
    case AlbumSortKey::artist:
        return text.compare(a.artist, b.artist);
    case AlbumSortKey::count:
        return compareValues(a.count, b.count);
    case AlbumSortKey::formats:
        return text.compare(a.formats, b.formats);
    case AlbumSortKey::averagePLR:
        return compareValues(a.averagePLRSortValue(), b.averagePLRSortValue());
    case AlbumSortKey::minimumPSR:
        return compareValues(a.minimumPSRSortValue(), b.minimumPSRSortValue());
    case AlbumSortKey::averageDR:
        return compareValues(a.averageDRSortValue(), b.averageDRSortValue());
    case AlbumSortKey::lastAnalyzed:
        return compareValues(a.lastAnalyzedSortValue(), b.lastAnalyzedSortValue());
    }
    return 0;
}

// Walks the comparators until one tells the two apart.
template <typename Row, typename Key, typename Compare>
bool precedes(const Row& a, const Row& b, const QList<SortComparator<Key>>& order, Compare compare) {
    for (const SortComparator<Key>& comparator : order) {
        const int result = compare(a, b, comparator.key);
        if (result != 0)
            return comparator.direction == SortDirection::ascending ? result < 0 : result > 0;
    }
    return false;
}

} // namespace

const TrackOrder& defaultAlbumOrder() {
    static const TrackOrder order{{TrackSortKey::disc, SortDirection::ascending},
                                  {TrackSortKey::track, SortDirection::ascending},
                                  {TrackSortKey::title, SortDirection::ascending}};
    return order;
}

TrackOrder defaultTrackOrder() {
    return {{TrackSortKey::analyzed, SortDirection::descending}};
}

AlbumOrder defaultAlbumListOrder() {
    return {{AlbumSortKey::title, SortDirection::ascending},
            {AlbumSortKey::artist, SortDirection::ascending}};
}

namespace {

bool isTextKey(TrackSortKey key) {
    return key == TrackSortKey::title || key == TrackSortKey::album || key == TrackSortKey::format;
}

const QString& textOf(const TonwickReport& report, TrackSortKey key) {
    return key == TrackSortKey::title   ? report.titleSortValue()
           : key == TrackSortKey::album ? report.albumSortValue()
                                        : report.formatSortValue();
}

} // namespace

std::vector<qsizetype> sortedReportIndices(const QList<TonwickReport>& reports,
                                           std::vector<qsizetype> indices, const TrackOrder& order) {
    const LocalizedStandardOrder text;
    // Collation keys of the text comparators, made for a row the first time a comparison needs them.
    std::vector<std::vector<std::optional<LocalizedSortKey>>> keys(static_cast<size_t>(order.size()));
    for (qsizetype i = 0; i < order.size(); ++i)
        if (isTextKey(order[i].key))
            keys[static_cast<size_t>(i)].resize(static_cast<size_t>(reports.size()));
    const auto keyOf = [&](size_t comparator, qsizetype row) -> const LocalizedSortKey& {
        std::optional<LocalizedSortKey>& key = keys[comparator][static_cast<size_t>(row)];
        if (!key)
            key = text.sortKey(textOf(reports[row], order[static_cast<qsizetype>(comparator)].key));
        return *key;
    };
    std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            const SortComparator<TrackSortKey>& comparator = order[i];
            const int result =
                isTextKey(comparator.key)
                    ? keyOf(static_cast<size_t>(i), a).compare(keyOf(static_cast<size_t>(i), b))
                    : compareReports(reports[a], reports[b], comparator.key, text);
            if (result != 0)
                return comparator.direction == SortDirection::ascending ? result < 0 : result > 0;
        }
        return false;
    });
    return indices;
}

QList<ReportAlbum> sortedAlbums(QList<ReportAlbum> albums, const AlbumOrder& order) {
    const LocalizedStandardOrder text;
    const auto compare = [&text](const ReportAlbum& a, const ReportAlbum& b, AlbumSortKey key) {
        return compareAlbums(a, b, key, text);
    };
    std::stable_sort(albums.begin(), albums.end(), [&](const ReportAlbum& a, const ReportAlbum& b) {
        return precedes(a, b, order, compare);
    });
    return albums;
}

} // namespace tonwick
