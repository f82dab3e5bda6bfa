/*
 * Keeps what is costly to derive from a report list: folded search texts, album ids, grouped
 * albums and one sort column per key, made when first asked for. use() must be given the current
 * list before the rest is read; when the list has changed, it starts a fresh index, and carryOver
 * takes from the previous one what belongs to reports that are still the same shared objects.
 * sortedReportIndices then sorts by comparing entries of these columns instead of reading the
 * reports. References and views handed out do not outlast a change of the list.
 */
#include "interface/catalogue/ReportListIndex.h"

#include "platform/work/ParallelRanges.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tonwick {
namespace {

// Needs only operator<; two values of which neither is below the other count as equal.
template <typename T> int compareValues(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

bool isTextKey(TrackSortKey key) {
    return key == TrackSortKey::title || key == TrackSortKey::album || key == TrackSortKey::format;
}

const QString& textOf(const TonwickReport& report, TrackSortKey key) {
    return key == TrackSortKey::title   ? report.titleSortValue()
           : key == TrackSortKey::album ? report.albumSortValue()
                                        : report.formatSortValue();
}

// column sends only keys here that are neither text nor integer, so the default case stands for
// the analysis time. A new key has to be given a place in isTextKey, isIntegerKey or this switch,
// or it would sort by that time.
double realOf(const TonwickReport& report, TrackSortKey key) {
    switch (key) {
    case TrackSortKey::plr:
        return report.plrSortValue();
    case TrackSortKey::psr:
        return report.psrSortValue();
    default:
        return report.analyzedSortValue().secondsSinceReferenceDate;
    }
}

qint64 integerOf(const TonwickReport& report, TrackSortKey key) {
    switch (key) {
    case TrackSortKey::dr:
        return report.drSortValue();
    case TrackSortKey::disc:
        return report.discSortValue();
    default:
        return report.trackSortValue();
    }
}

bool isIntegerKey(TrackSortKey key) {
    return key == TrackSortKey::dr || key == TrackSortKey::disc || key == TrackSortKey::track;
}

// These must be the keys that isTextKey accepts: column resets and carryOver carries the columns
// named here, so a text key left out would keep its old sort keys after a change of locale.
constexpr std::array textKeys{TrackSortKey::title, TrackSortKey::album, TrackSortKey::format};

// The very same shared text, known equal without reading it.
bool sameText(const QString& a, const QString& b) {
    // False does not mean that the texts differ: equal texts in separate storage give false too,
    // which costs a recomputation but no wrong result.
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// Covers the five fields that searchFields reads. A field read there but not compared here could
// let an outdated search text be carried over.
bool sameSearchFields(const TonwickReport& a, const TonwickReport& b) {
    return sameText(a.metadata.title, b.metadata.title) && sameText(a.metadata.artist, b.metadata.artist) &&
           sameText(a.metadata.album, b.metadata.album) && sameText(a.albumArtist, b.albumArtist) &&
           sameText(a.measurement.codec, b.measurement.codec);
}

bool sameAlbumFields(const TonwickReport& a, const TonwickReport& b) {
    return a.source == b.source && sameText(a.metadata.album, b.metadata.album) &&
           sameText(a.metadata.artist, b.metadata.artist) && sameText(a.albumArtist, b.albumArtist);
}

// Where each report of `now` stands in `before` when it is the very same shared report there, or -1. A change
// replaces, adds or removes a few reports and keeps the order of the others, so the lists are walked side by
// side; only a gap wider than a short reach is looked up in a table of the earlier places.
std::vector<qsizetype> earlierPositions(const ReportList& now, const ReportList& before) {
    // Limits each of the two scans below to at most 63 places, so that one report without a match
    // nearby does not walk a whole library.
    constexpr qsizetype reach = 64;
    std::vector<qsizetype> positions(static_cast<std::size_t>(now.size()), -1);
    std::optional<QHash<const TonwickReport*, qsizetype>> places;
    qsizetype j = 0;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (j >= before.size())
            break;
        if (now.sharesReport(i, before, j)) {
            positions[static_cast<std::size_t>(i)] = j++;
            continue;
        }
        // One report replaced by another.
        if (i + 1 < now.size() && j + 1 < before.size() && now.sharesReport(i + 1, before, j + 1)) {
            // The new report keeps -1 and both lists step on. With A, B, C before and A, X, C now,
            // X gets -1 and C is then met at place 2.
            ++j;
            continue;
        }
        // Reports removed before this one.
        qsizetype found = -1;
        // With A, B, C before and A, C now, C is found at place 2 and the walk goes on from 3; B
        // is skipped for good.
        for (qsizetype k = j + 1; k < std::min(before.size(), j + reach) && found < 0; ++k)
            if (now.sharesReport(i, before, k))
                found = k;
        if (found >= 0) {
            positions[static_cast<std::size_t>(i)] = found;
            j = found + 1;
            continue;
        }
        // Reports added here, before the one the walk stands at.
        bool added = false;
        // The walk stays at j while added reports pass. With A, B before and A, X, B now, X keeps
        // -1 and B is still awaited at place 1.
        for (qsizetype k = i + 1; k < std::min(now.size(), i + reach) && !added; ++k)
            added = now.sharesReport(k, before, j);
        if (added)
            continue;
        // Built at most once, and only after both short scans have failed, since it goes through
        // all earlier places. The addresses are sound keys because both lists hold on to their
        // reports.
        if (!places) {
            places.emplace();
            places->reserve(before.size());
            for (qsizetype k = 0; k < before.size(); ++k)
                places->insert(before.shared(k).get(), k);
        }
        found = places->value(now.shared(i).get(), -1);
        if (found >= 0) {
            positions[static_cast<std::size_t>(i)] = found;
            // The walk never steps back, even when the table gives a place behind it.
            j = std::max(j, found + 1);
        }
    }
    return positions;
}

// Reading the texts of a report waits for memory twice, for the report and then for its texts: the loop asks
// for a report some steps ahead and for the texts of one whose report has arrived meanwhile, so that several
// reads are under way at once.
void prefetchSearchFields(const ReportList& reports, std::size_t i, std::size_t end) {
    // A report is asked for 16 steps ahead and its texts 8 steps ahead, so by the time next is
    // read below, its own fetch was started 8 steps earlier. The tests against end keep the look
    // ahead within the caller's range.
    constexpr std::size_t textsAhead = 8;
    constexpr std::size_t reportAhead = 2 * textsAhead;
    if (i + reportAhead < end)
        __builtin_prefetch(&reports[static_cast<qsizetype>(i + reportAhead)]);
    if (i + textsAhead < end) {
        const TonwickReport& next = reports[static_cast<qsizetype>(i + textsAhead)];
        __builtin_prefetch(next.metadata.title.constData());
        __builtin_prefetch(next.metadata.artist.constData());
        __builtin_prefetch(next.metadata.album.constData());
        if (next.albumArtist)
            __builtin_prefetch(next.albumArtist->constData());
    }
}

} // namespace

// The views point into the report's own strings and must not outlive it. An absent or blank album
// artist is replaced by the artist: "  " is trimmed to nothing, so the fourth field then repeats
// the second.
std::array<QStringView, 5> searchFields(const TonwickReport& report) {
    QStringView albumArtist = report.albumArtist ? QStringView(*report.albumArtist).trimmed() : QStringView();
    if (albumArtist.isEmpty())
        albumArtist = report.metadata.artist;
    return {report.metadata.title, report.metadata.artist, report.metadata.album, albumArtist,
            report.measurement.codec};
}

// a and b are places in the report list, not in the sorted rows. For a text column both rows must
// have been passed to column() before, since noKey is not a place in texts_.
int TrackKeyColumn::compare(qsizetype a, qsizetype b) const {
    const auto i = static_cast<std::size_t>(a);
    const auto j = static_cast<std::size_t>(b);
    switch (kind_) {
    case Kind::real:
        return compareValues(reals_[i], reals_[j]);
    case Kind::integer:
        return compareValues(integers_[i], integers_[j]);
    case Kind::text:
        return texts_.compare(textSlots_[i], textSlots_[j]);
    }
    return 0;
}

void ReportListIndex::use(const ReportList& reports) {
    // It is the same shared list, so everything derived from it still holds. This makes use()
    // cheap enough to call before each derivation.
    if (reports.isSharedWith(reports_))
        return;
    // The old index is moved aside and lives until carryOver returns, since that reads its
    // reports, texts and columns. reports_ has to be set before, as carryOver matches it against
    // the old list. What is not carried, such as the number columns, is made again when asked for.
    ReportListIndex previous = std::move(*this);
    *this = ReportListIndex();
    reports_ = reports;
    carryOver(previous);
}

void ReportListIndex::carryOver(ReportListIndex& previous) {
    const bool textColumns = std::any_of(textKeys.begin(), textKeys.end(), [&](TrackSortKey key) {
        return previous.columns_[static_cast<std::size_t>(key)].has_value();
    });
    // Sort keys made for different locales cannot be compared with one another, so text columns
    // are carried only while the default locale is the one they were made for.
    const bool keysStillValid = textColumns && previous.textLocale_ == QLocale();
    // Matching the two lists costs a walk over both, so it is done only when there is something to
    // carry.
    if (reports().isEmpty() || previous.reports().isEmpty() ||
        (previous.searchRanges_.empty() && !previous.albumIDs_ && !keysStillValid))
        return;
    const std::vector<qsizetype> earlier = earlierPositions(reports(), previous.reports());
    const auto earlierReport = [&](qsizetype i) -> const TonwickReport* {
        const qsizetype j = earlier[static_cast<std::size_t>(i)];
        return j < 0 ? nullptr : &previous.reports()[j];
    };

    if (!previous.searchRanges_.empty())
        makeSearchTexts(&previous, earlier);

    if (previous.albumIDs_) {
        std::vector<ReportAlbum::ID>& ids = albumIDs_.emplace();
        ids.reserve(static_cast<std::size_t>(reports().size()));
        for (qsizetype i = 0; i < reports().size(); ++i) {
            const TonwickReport* before = earlierReport(i);
            ids.push_back(
                before && sameAlbumFields(reports()[i], *before)
                    ? (*previous.albumIDs_)[static_cast<std::size_t>(earlier[static_cast<std::size_t>(i)])]
                    : ReportAlbum::albumID(reports()[i]));
        }
        // This needs the ids filled just above. After a change of locale the albums are not
        // carried, and albums() groups them afresh.
        if (previous.albumsSource_ && previous.albumsLocale_ == QLocale())
            carryAlbumsOver(previous, earlier);
    }

    if (!keysStillValid)
        return;
    // The text order moves along with its locale, so the keys that column adds later come from the
    // same order as the carried ones and can be compared with them.
    textLocale_ = previous.textLocale_;
    textOrder_ = std::move(previous.textOrder_);
    for (TrackSortKey key : textKeys) {
        const std::optional<TrackKeyColumn>& old = previous.columns_[static_cast<std::size_t>(key)];
        if (!old)
            continue;
        TrackKeyColumn& column = columns_[static_cast<std::size_t>(key)].emplace();
        column.kind_ = TrackKeyColumn::Kind::text;
        // Rows start without a key. Those that stay so, being new or never sorted before, get
        // theirs from column() when it is first asked for them.
        column.textSlots_.assign(static_cast<std::size_t>(reports().size()), TrackKeyColumn::noKey);
        for (qsizetype i = 0; i < reports().size(); ++i) {
            const TonwickReport* before = earlierReport(i);
            if (!before || !sameText(textOf(reports()[i], key), textOf(*before, key)))
                continue;
            const std::uint32_t slot =
                old->textSlots_[static_cast<std::size_t>(earlier[static_cast<std::size_t>(i)])];
            if (slot == TrackKeyColumn::noKey)
                continue;
            // The keys are packed anew, so slots change: if the first key carried over had slot 7,
            // it gets slot 0 here. Keys of reports that are gone are left behind.
            column.textSlots_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(column.texts_.size());
            column.texts_.appendCopy(old->texts_, slot);
        }
    }
}

// A number column is filled for all reports at once, a text column only for the given rows. The
// result may therefore be used to compare just these rows and those asked for earlier.
const TrackKeyColumn& ReportListIndex::column(TrackSortKey key, const std::vector<qsizetype>& rows) {
    std::optional<TrackKeyColumn>& column = columns_[static_cast<std::size_t>(key)];
    const auto count = static_cast<std::size_t>(reports().size());
    if (isTextKey(key)) {
        const QLocale current;
        // A change of locale voids all text columns, not just the one asked for, because they
        // share textOrder_.
        if (textLocale_ != current) {
            for (TrackSortKey text : textKeys)
                columns_[static_cast<std::size_t>(text)].reset();
            textLocale_ = current;
            textOrder_.emplace(current);
        }
        if (!column) {
            column.emplace();
            column->kind_ = TrackKeyColumn::Kind::text;
            column->textSlots_.assign(count, TrackKeyColumn::noKey);
        }
        // Keys only for the rows asked for: an opened album sorts a dozen rows of a large library.
        for (qsizetype row : rows) {
            std::uint32_t& slot = column->textSlots_[static_cast<std::size_t>(row)];
            if (slot == TrackKeyColumn::noKey) {
                // The size before the append is the number that the new key will have, so the slot
                // is taken first.
                slot = static_cast<std::uint32_t>(column->texts_.size());
                textOrder_->appendSortKey(textOf(reports()[row], key), column->texts_,
                                          EmptyTextKey::collated);
            }
        }
        return *column;
    }
    if (!column) {
        column.emplace();
        if (isIntegerKey(key)) {
            column->kind_ = TrackKeyColumn::Kind::integer;
            column->integers_.reserve(count);
            for (const TonwickReport& report : reports())
                column->integers_.push_back(integerOf(report, key));
        } else {
            column->reals_.reserve(count);
            for (const TonwickReport& report : reports())
                column->reals_.push_back(realOf(report, key));
        }
    }
    return *column;
}

QStringView ReportListIndex::searchText(qsizetype report) {
    // The first call folds the texts of the whole list, whichever report is asked for, and so
    // writes to the index. It must have finished before several threads call this at once; from
    // then on the calls only read.
    if (searchRanges_.empty())
        makeSearchTexts(nullptr, {});
    return madeSearchText(report);
}

QStringView ReportListIndex::madeSearchText(qsizetype report) const {
    const auto i = static_cast<std::size_t>(report);
    // The ranges stand in the order of the list, so walking back from the last one, the first
    // whose start is not above i holds the report. The range that starts at 0 ends the walk at the
    // latest.
    auto range = searchRanges_.rbegin();
    while (range->first > i)
        ++range;
    const std::size_t j = i - range->first;
    // Each text is followed by one line feed, which + 1 steps over. For the texts "ab" and "cd"
    // the ends are 2 and 5, so the second starts at 3 and has length 2.
    const qsizetype start = j == 0 ? 0 : range->ends[j - 1] + 1;
    return QStringView(range->texts).sliced(start, range->ends[j] - start);
}

void ReportListIndex::makeSearchTexts(const ReportListIndex* previous,
                                      const std::vector<qsizetype>& earlier) {
    // Folding reads five texts of every report, spread over the heap: ranges of the list are folded at once,
    // each into a text of its own, kept as it is.
    constexpr std::size_t leastReportsPerRange = 4096;
    const auto count = static_cast<std::size_t>(reports().size());
    std::vector<SearchRange> ranges(parallelRangeCount(count, leastReportsPerRange));
    runInParallelRanges(count, leastReportsPerRange,
                        [&](std::size_t range, std::size_t begin, std::size_t end) {
                            // Each range writes only to its own entry, and the previous index is
                            // only read, so the ranges do not get in each other's way.
                            SearchRange& folded = ranges[range];
                            folded.first = begin;
                            folded.ends.reserve(end - begin);
                            for (std::size_t i = begin; i < end; ++i) {
                                prefetchSearchFields(reports(), i, end);
                                const TonwickReport& report = reports()[static_cast<qsizetype>(i)];
                                // Without a previous index, earlier is empty and must not be read;
                                // each report is then folded.
                                const qsizetype j = previous ? earlier[i] : -1;
                                if (j >= 0 && sameSearchFields(report, previous->reports()[j])) {
                                    folded.texts += previous->madeSearchText(j);
                                } else {
                                    bool first = true;
                                    for (QStringView field : searchFields(report)) {
                                        // The line feed between two fields keeps a term from
                                        // matching across them, as the end of a title run together
                                        // with the start of an artist would allow.
                                        if (!first)
                                            folded.texts += u'\n';
                                        first = false;
                                        appendFoldedForContainment(field, folded.texts);
                                    }
                                }
                                // The end is noted before the closing line feed, so that the line
                                // feed is not part of the report's text.
                                folded.ends.push_back(folded.texts.size());
                                folded.texts += u'\n';
                            }
                        });
    searchRanges_ = std::move(ranges);
}

// Groups again only the albums that gained or lost a report of the source, and takes the others
// over from the previous index. The album ids of both indexes must already be there.
void ReportListIndex::carryAlbumsOver(ReportListIndex& previous, const std::vector<qsizetype>& earlier) {
    const ReportSource source = *previous.albumsSource_;
    const std::vector<ReportAlbum::ID>& ids = *albumIDs_;
    const std::vector<ReportAlbum::ID>& previousIDs = *previous.albumIDs_;
    // A replaced report has no earlier place, and its old version is not marked as stayed, so both
    // the album it is in now and the one it was in are touched. A track moved from album X to
    // album Y thus has both regrouped.
    std::vector<bool> stayed(static_cast<std::size_t>(previous.reports().size()), false);
    QSet<ReportAlbum::ID> touched;
    for (qsizetype i = 0; i < reports().size(); ++i) {
        const qsizetype j = earlier[static_cast<std::size_t>(i)];
        if (j >= 0)
            stayed[static_cast<std::size_t>(j)] = true;
        else if (sourceKeeps(source, reports()[i]))
            touched.insert(ids[static_cast<std::size_t>(i)]);
    }
    for (qsizetype j = 0; j < previous.reports().size(); ++j)
        if (!stayed[static_cast<std::size_t>(j)] && sourceKeeps(source, previous.reports()[j]))
            touched.insert(previousIDs[static_cast<std::size_t>(j)]);

    // A few albums are compared one by one; many are looked up.
    const std::vector<ReportAlbum::ID> few =
        touched.size() <= 8 ? std::vector<ReportAlbum::ID>(touched.begin(), touched.end())
                            : std::vector<ReportAlbum::ID>();
    // few is empty when more than 8 albums are touched but also when none is, so an empty few is
    // no answer in itself and the set is asked.
    const auto isTouched = [&](const ReportAlbum::ID& id) {
        return few.empty() ? touched.contains(id) : std::find(few.begin(), few.end(), id) != few.end();
    };
    // All of a touched album's reports in the source are gathered, the unchanged ones too, since
    // an album is always grouped as a whole.
    ReportList regroup;
    std::vector<ReportAlbum::ID> regroupIDs;
    for (qsizetype i = 0; i < reports().size(); ++i) {
        const ReportAlbum::ID& id = ids[static_cast<std::size_t>(i)];
        if (isTouched(id) && sourceKeeps(source, reports()[i])) {
            regroup.append(reports().shared(i));
            regroupIDs.push_back(id);
        }
    }
    QList<ReportAlbum> kept = std::move(previous.albums_);
    // The outdated albums go before the merge, or a regrouped album would be listed twice. An
    // album that lost its last report is not regrouped and so disappears.
    kept.removeIf([&](const ReportAlbum& album) { return isTouched(album.id); });
    albums_ = ReportAlbum::mergedAlbums(std::move(kept), ReportAlbum::albums(regroup, regroupIDs));
    albumsSource_ = source;
    albumsLocale_ = previous.albumsLocale_;
}

const std::vector<ReportAlbum::ID>& ReportListIndex::albumIDs() {
    if (!albumIDs_)
        albumIDs_ = ReportAlbum::albumIDs(reports());
    return *albumIDs_;
}

const QList<ReportAlbum>& ReportListIndex::albums(ReportSource source) {
    // Only the grouping for the source last asked for is kept. Another source replaces the list,
    // and with it what an earlier returned reference shows.
    if (albumsSource_ == source)
        return albums_;
    const std::vector<ReportAlbum::ID>& ids = albumIDs();
    if (source == ReportSource::all) {
        albums_ = ReportAlbum::albums(reports(), ids);
    } else {
        ReportList kept;
        // The ids are matched to the reports by place, so both lists must grow together.
        std::vector<ReportAlbum::ID> keptIDs;
        for (qsizetype i = 0; i < reports().size(); ++i) {
            if (sourceKeeps(source, reports()[i])) {
                kept.append(reports().shared(i));
                keptIDs.push_back(ids[static_cast<std::size_t>(i)]);
            }
        }
        albums_ = ReportAlbum::albums(kept, keptIDs);
    }
    albumsSource_ = source;
    albumsLocale_ = QLocale();
    return albums_;
}

std::vector<qsizetype> sortedReportIndices(ReportListIndex& index, std::vector<qsizetype> indices,
                                           const TrackOrder& order) {
    std::vector<std::pair<const TrackKeyColumn*, SortDirection>> comparators;
    // All columns are made for these rows before the sorting starts, so a comparison only reads
    // them.
    for (const SortComparator<TrackSortKey>& comparator : order)
        comparators.emplace_back(&index.column(comparator.key, indices), comparator.direction);
    // The first key that differs decides, and a descending direction turns its result round. Rows
    // equal in every key precede neither way, and the stable sort leaves them in the order given.
    // With an empty order nothing precedes anything, so the indices come back unchanged.
    const auto precedes = [&comparators](qsizetype a, qsizetype b) {
        for (const auto& [column, direction] : comparators) {
            const int result = column->compare(a, b);
            if (result != 0)
                return direction == SortDirection::ascending ? result < 0 : result > 0;
        }
        return false;
    };
    // The default order, newest first, is the order the library is kept in.
    if (!std::is_sorted(indices.begin(), indices.end(), precedes))
        std::stable_sort(indices.begin(), indices.end(), precedes);
    return indices;
}

} // namespace tonwick
