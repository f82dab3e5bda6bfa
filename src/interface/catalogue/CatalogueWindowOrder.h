#pragma once
// Sort orders of the catalogue window: lists of comparators on a report or an album key, the header-click
// rule that edits them, and the stable sort of albums by a whole list (the first comparator decides, later
// ones break ties). Reports sort through their ReportListIndex.

#include "reports/ReportAlbum.h"
#include "reports/TonwickReport.h"

#include <QList>

#include <vector>

namespace tonwick {

enum class SortDirection { ascending, descending };

template <typename Key> struct SortComparator {
    Key key;
    SortDirection direction = SortDirection::ascending;

    bool operator==(const SortComparator&) const = default;
};

// The report keys of the track table's columns and of the album order.
enum class TrackSortKey { title, album, format, plr, psr, dr, analyzed, disc, track };
// The album keys of the album table's columns and of the album list order.
enum class AlbumSortKey { title, artist, count, formats, averagePLR, minimumPSR, averageDR, lastAnalyzed };

using TrackOrder = QList<SortComparator<TrackSortKey>>;
using AlbumOrder = QList<SortComparator<AlbumSortKey>>;

// Disc, track and title, all ascending: the order of an opened album's tracks.
const TrackOrder& defaultAlbumOrder();
// Analyzed date, newest first.
TrackOrder defaultTrackOrder();
// Album title, then album artist, both ascending.
AlbumOrder defaultAlbumListOrder();

// A click on a column header: the column's comparator goes first, ascending, and any other comparator on that
// key is dropped; when it already is first, its direction is reversed.
template <typename Key>
QList<SortComparator<Key>> orderAfterHeaderClick(QList<SortComparator<Key>> order, Key key) {
    if (!order.isEmpty() && order.first().key == key) {
        order.first().direction = order.first().direction == SortDirection::ascending
                                      ? SortDirection::descending
                                      : SortDirection::ascending;
        return order;
    }
    order.removeIf([key](const SortComparator<Key>& comparator) { return comparator.key == key; });
    order.prepend({key, SortDirection::ascending});
    return order;
}

// The albums sorted stably by the order in the current locale.
QList<ReportAlbum> sortedAlbums(QList<ReportAlbum> albums, const AlbumOrder& order);

} // namespace tonwick
