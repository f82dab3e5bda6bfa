#pragma once
// What the catalogue window derives from each report of one report list, made the first time a derivation
// asks for it and kept until the list changes: the sort keys of the track columns as arrays (the collation
// keys of the text columns in the locale they were made in), the folded search texts, the album identities
// and the albums of a source. It holds the list it was made for, so an unchanged list is recognised by its
// shared data and none of its reports can change underneath. When the list changes, what was made for the
// reports that the new list still shares with the old one is copied over instead of made again, and only the
// albums of the reports that came, went or changed are grouped again; the rest is made when it is next asked
// for.

#include "interface/catalogue/CatalogueWindowOrder.h"
#include "interface/catalogue/ReportSource.h"
#include "platform/text/TextOrder.h"
#include "reports/ReportAlbum.h"
#include "reports/ReportList.h"
#include "reports/TonwickReport.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tonwick {

// The texts a report is searched in: title, artist, album, album artist (or artist) and codec.
std::array<QStringView, 5> searchFields(const TonwickReport& report);

// One track sort key of every report: numbers and dates by value, texts by their collation keys.
class TrackKeyColumn {
public:
    // Negative, zero or positive as report a sorts before, with or after report b in ascending order.
    int compare(qsizetype a, qsizetype b) const;

private:
    friend class ReportListIndex;
    enum class Kind { real, integer, text };
    Kind kind_ = Kind::real;
    std::vector<double> reals_;
    std::vector<qint64> integers_;
    // The slot of each report's key in texts_, made for the rows sorted so far; noKey where none is yet.
    static constexpr std::uint32_t noKey = UINT32_MAX;
    std::vector<std::uint32_t> textSlots_;
    LocalizedSortKeys texts_;
};

class ReportListIndex {
public:
    // Switches to the list; what was made for another list is dropped.
    void use(const ReportList& reports);
    const ReportList& reports() const { return reports_; }

    // The column of a key, ready to compare the given rows (indices into the list).
    const TrackKeyColumn& column(TrackSortKey key, const std::vector<qsizetype>& rows);

    // The folded search text of each report: title, artist, album, album artist (or artist) and codec, each
    // folded for containment, joined by line breaks, which no search term holds. The first call makes them
    // all; later calls only read, and may come from several threads at once.
    QStringView searchText(qsizetype report);

    const std::vector<ReportAlbum::ID>& albumIDs();

    // The albums of the reports of a source, as ReportAlbum::albums gives them; made once per source.
    const QList<ReportAlbum>& albums(ReportSource source);

private:
    // Takes over what was made for the reports that the new list still shares with the previous one.
    void carryOver(ReportListIndex& previous);
    // With a previous index, the texts of its unchanged reports are copied; `earlier` gives their places.
    void makeSearchTexts(const ReportListIndex* previous, const std::vector<qsizetype>& earlier);
    QStringView madeSearchText(qsizetype report) const;
    // The previous albums of a source with those of the changed reports grouped again.
    void carryAlbumsOver(ReportListIndex& previous, const std::vector<qsizetype>& earlier);

    ReportList reports_;
    std::array<std::optional<TrackKeyColumn>, static_cast<std::size_t>(TrackSortKey::track) + 1> columns_;
    std::optional<QLocale> textLocale_;
    std::optional<LocalizedStandardOrder> textOrder_;
    // The search texts of a range of reports, folded at once, joined by line breaks, with the end of each.
    struct SearchRange {
        std::size_t first = 0;
        QString texts;
        std::vector<qsizetype> ends;
    };
    // The ranges in report order, each starting where the one before ended; none before the texts are made.
    std::vector<SearchRange> searchRanges_;
    std::optional<std::vector<ReportAlbum::ID>> albumIDs_;
    std::optional<ReportSource> albumsSource_;
    std::optional<QLocale> albumsLocale_;
    QList<ReportAlbum> albums_;
};

// The given indices into the index's reports, sorted stably by the order in the current locale; already
// sorted indices are returned as they are.
std::vector<qsizetype> sortedReportIndices(ReportListIndex& index, std::vector<qsizetype> indices,
                                           const TrackOrder& order);

} // namespace tonwick
