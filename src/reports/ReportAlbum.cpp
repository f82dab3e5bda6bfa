/*
 * Groups track reports into albums and sums each group up as one sorted entry. Identities come
 * first: albumID derives a key from a report's texts, and albumIDsOf makes one for each report, in
 * the same order. albumsOf then gathers report indexes by identity, lets one AlbumBuilder per
 * album collect counts, distinct values and measurement ranges, and sorts the outcome.
 * mergedAlbums joins two lists that are already sorted, so its comparison and the one used for
 * sorting must agree.
 */
#include "reports/ReportAlbum.h"

#include "platform/text/TextOrder.h"
#include "platform/work/ParallelRanges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <tuple>

namespace tonwick {
namespace {

// Trimmed, lower case by the Unicode default mapping and composed, so that canonically equivalent texts are
// one key. Plain ASCII, the usual case, takes one pass.
QString albumKey(const QString& text) {
    const QStringView view(text);
    qsizetype begin = 0;
    qsizetype end = view.size();
    // A text of white space alone ends with begin equal to end, so its key is empty and counts as
    // no title or no artist.
    while (begin < end && view[begin].isSpace())
        ++begin;
    while (end > begin && view[end - 1].isSpace())
        --end;
    const QStringView trimmed = view.sliced(begin, end - begin);
    // ASCII text is already composed, so lower-casing alone gives the same key as the slower path
    // below: " Blue Hour " becomes "blue hour".
    if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString key(trimmed.size(), Qt::Uninitialized);
        QChar* out = key.data();
        for (QChar c : trimmed) {
            const char16_t unit = c.unicode();
            *out++ = QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
        }
        return key;
    }
    // An "É" in one scalar and an "E" with a combining acute accent both end as the single scalar
    // "é", and so name one album.
    return trimmed.toString().toLower().normalized(QString::NormalizationForm_C);
}

struct ScalarLess {
    bool operator()(const QString& a, const QString& b) const { return scalarOrderLess(a, b); }
};

QStringList sortedDistinct(const std::set<QString, ScalarLess>& values) {
    return QStringList(values.begin(), values.end());
}

// Albums mostly repeat one value: one equal to the largest held is already there.
void insertDistinct(std::set<QString, ScalarLess>& values, const QString& value) {
    // The set drops duplicates by itself; this test only saves the search, so it may miss a
    // repeated value without harm.
    if (values.empty() || *values.rbegin() != value)
        values.insert(value);
}

std::optional<double> plrOf(const TonwickReport& report) {
    return report.measurement.measurementSummary().plr;
}

} // namespace

ReportAlbum::ID ReportAlbum::albumID(const TonwickReport& report) {
    ID id;
    id.title = albumKey(report.metadata.album);
    // The artist counts only beside a title, so all local reports without an album title share one
    // identity.
    if (!id.title.isEmpty())
        id.artist = albumKey(report.displayArtist());
    // Without an artist, CD reports from different discs could fall together, so the first
    // non-empty piece of the report's identifier keeps them apart: "abc:3" and "abc:4" both give
    // "abc". An identifier with no such piece leaves the disc absent.
    if (report.source == PublishedInspection::Source::cd && id.artist.isEmpty()) {
        const QStringList pieces = report.id.split(u':', Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            id.disc = pieces.first();
    }
    return id;
}

QHash<ReportAlbum::ID, QList<TonwickReport>>
ReportAlbum::groupedByAlbum(const QList<TonwickReport>& reports) {
    QHash<ID, QList<TonwickReport>> groups;
    for (const TonwickReport& report : reports)
        groups[albumID(report)].append(report);
    return groups;
}

namespace {

// One measurement summarised as its values arrive, in list order.
class MeasurementSummary {
public:
    // Absent, NaN and infinite values are left out of the count too, so one of them cannot spoil
    // the average.
    void add(std::optional<double> value) {
        if (!value || !std::isfinite(*value))
            return;
        ++count_;
        sum_ += *value;
        minimum_ = std::min(minimum_, *value);
        maximum_ = std::max(maximum_, *value);
    }
    ReportAlbum::Measurements result() const {
        // With no values the extremes are still infinite and the average would be 0 divided by 0,
        // so the empty summary is returned.
        if (count_ == 0)
            return {};
        // The values 8, none and 11 give a count of 2, a minimum of 8, a maximum of 11 and an
        // average of 9.5.
        return {count_, minimum_, maximum_, sum_ / count_};
    }

private:
    int count_ = 0;
    double sum_ = 0;
    // Opposite infinities make the first finite value both the minimum and the maximum.
    double minimum_ = std::numeric_limits<double>::infinity();
    double maximum_ = -std::numeric_limits<double>::infinity();
};

// The format summary line of each distinct format, made once per grouping: libraries hold few formats.
class FormatLines {
public:
    // The reference points into a vector that may reallocate when a new format is added, so it
    // must be used before the next call.
    const QString& line(const TonwickReport& report) {
        const AudioAuthenticity& m = report.measurement;
        Key key{m.codec, m.bitDepth, m.sampleRate, m.channels};
        // Reports that agree in these four fields get the line of the first one; if the summary
        // came to depend on another field, that field would have to join the key.
        for (const auto& [known, line] : lines_) {
            if (known == key)
                return line;
        }
        return lines_.emplace_back(std::move(key), report.formatSummary()).second;
    }

private:
    using Key = std::tuple<QString, std::optional<QString>, double, int>;
    std::vector<std::pair<Key, QString>> lines_;
};

// One album built from its reports in input order, in a single pass over them; the first report gives the
// title and artist.
class AlbumBuilder {
public:
    // The format lines are kept by pointer and shared between builders, so they must outlive this
    // one.
    AlbumBuilder(ReportAlbum::ID id, const TonwickReport& first, FormatLines& formatLines)
        : formatLines_(&formatLines) {
        album_.id = std::move(id);
        // The identity has been moved into the album by now, so it is read from there and no
        // longer from the parameter.
        album_.title =
            album_.id.title.isEmpty() ? QStringLiteral("Tracks Without an Album") : first.metadata.album;
        // Tests the key and not the displayed text, so an artist of white space alone is left out,
        // as is the artist of reports without an album title.
        if (!album_.id.artist.isEmpty())
            album_.artist = first.displayArtist();
    }

    void add(const TonwickReport& report) {
        const AudioAuthenticity& m = report.measurement;
        ++album_.count;
        if (report.isComplete())
            ++album_.completeCount;
        // The comparison rejects zero, negative and NaN durations and the second test infinity, so
        // the total stays a sum of usable values.
        if (report.duration > 0 && std::isfinite(report.duration))
            album_.duration += report.duration;
        insertDistinct(codecs_, m.codec);
        insertDistinct(recordingFormats_, formatLines_->line(report));
        if (report.metadata.year)
            years_.insert(*report.metadata.year);
        for (const QString& number : report.metadata.catalogNumbers)
            insertDistinct(catalogNumbers_, number);
        if (m.measuredAt && (!album_.lastAnalyzed || *m.measuredAt > *album_.lastAnalyzed))
            album_.lastAnalyzed = m.measuredAt;

        plr_.add(plrOf(report));
        psr_.add(m.trackDynamics ? m.trackDynamics->minimumPSR : std::nullopt);
        // The DR value is turned into a double so that the same summary class can take it.
        dr_.add(m.trackDynamics && m.trackDynamics->classicDR
                    ? std::optional<double>(*m.trackDynamics->classicDR)
                    : std::nullopt);
        loudness_.add(m.integratedLoudness);
        loudnessRange_.add(m.loudnessRange);
        peak_.add(m.truePeak);
    }

    // Moves the album out, so a builder can be finished only once; the qualifier makes callers
    // write std::move to show it.
    ReportAlbum finish() && {
        // The set yields scalar order whatever order the tracks came in: FLAC and then ALAC gives
        // "ALAC / FLAC".
        album_.formats = sortedDistinct(codecs_).join(QStringLiteral(" / "));
        album_.recordingFormats = sortedDistinct(recordingFormats_);
        album_.catalogNumbers = sortedDistinct(catalogNumbers_);
        album_.years = QList<qint64>(years_.begin(), years_.end());
        album_.plr = plr_.result();
        album_.psr = psr_.result();
        album_.dr = dr_.result();
        album_.loudness = loudness_.result();
        album_.loudnessRange = loudnessRange_.result();
        album_.peak = peak_.result();
        return std::move(album_);
    }

private:
    FormatLines* formatLines_;
    ReportAlbum album_;
    std::set<QString, ScalarLess> codecs_;
    std::set<QString, ScalarLess> recordingFormats_;
    std::set<QString, ScalarLess> catalogNumbers_;
    std::set<qint64> years_;
    MeasurementSummary plr_, psr_, dr_, loudness_, loudnessRange_, peak_;
};

} // namespace

ReportAlbum::Measurements ReportAlbum::makeMeasurements(const std::vector<std::optional<double>>& values) {
    MeasurementSummary summary;
    for (const std::optional<double>& value : values)
        summary.add(value);
    return summary.result();
}

// The first report supplies only the identity, title and artist; it is counted and measured only
// if the group contains it too.
ReportAlbum ReportAlbum::fromReports(const TonwickReport& first, const QList<TonwickReport>& group) {
    FormatLines formatLines;
    AlbumBuilder builder(albumID(first), first, formatLines);
    for (const TonwickReport& report : group)
        builder.add(report);
    return std::move(builder).finish();
}

namespace {

// The very same shared texts, known equal without reading them.
bool sharesText(const QString& a, const QString& b) {
    // Equal texts in separate buffers answer false. That costs the caller a look-up but never a
    // wrong group.
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sharesTexts(const ReportAlbum::ID& a, const ReportAlbum::ID& b) {
    // The presence of both disc keys is compared before either is dereferenced.
    return sharesText(a.title, b.title) && sharesText(a.artist, b.artist) &&
           a.disc.has_value() == b.disc.has_value() && (!a.disc || sharesText(*a.disc, *b.disc));
}

bool sameAlbumTexts(const TonwickReport& a, const TonwickReport& b) {
    return a.metadata.album == b.metadata.album && a.metadata.artist == b.metadata.artist &&
           a.albumArtist == b.albumArtist;
}

// The albums sorted by title and artist in the localised standard order, then by disc key (absent as empty)
// in scalar order; each text turned into its collation key once.
QList<ReportAlbum> sortedByTitleArtistAndDisc(std::vector<ReportAlbum> albums) {
    const LocalizedStandardOrder order;
    LocalizedSortKeys titles;
    LocalizedSortKeys artists;
    for (const ReportAlbum& album : albums) {
        order.appendSortKey(album.title, titles, EmptyTextKey::first);
        order.appendSortKey(album.artist, artists, EmptyTextKey::first);
    }
    // Sorts indexes and not albums, because the collation keys are addressed by position and the
    // albums must stay in place while the comparison reads their disc keys.
    std::vector<std::size_t> sorted(albums.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    // Being stable, the sort leaves albums that compare equal in the order they were given.
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        if (const int byTitle = titles.compare(a, b))
            return byTitle < 0;
        if (const int byArtist = artists.compare(a, b))
            return byArtist < 0;
        return scalarOrderLess(albums[a].id.disc.value_or(QString()), albums[b].id.disc.value_or(QString()));
    });
    QList<ReportAlbum> result;
    result.reserve(static_cast<qsizetype>(albums.size()));
    // Each index occurs once, so no album is moved from twice.
    for (std::size_t index : sorted)
        result.append(std::move(albums[index]));
    return result;
}

template <typename Reports> std::vector<ReportAlbum::ID> albumIDsOf(const Reports& reports) {
    using ID = ReportAlbum::ID;
    std::vector<ID> ids;
    ids.reserve(static_cast<std::size_t>(reports.size()));
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const TonwickReport& report = reports[i];
        // Neighbours are often tracks of one album: the same texts give the same identity, unless the disc
        // key of a CD report without an artist enters it.
        if (i > 0 && sameAlbumTexts(report, reports[i - 1])) {
            const ID& previous = ids.back();
            // A non-empty artist means that no disc key was used, so the identity can be repeated.
            // Without an artist it can be repeated only for a local report after one that has no
            // disc key; a CD report must work out its own.
            if (!previous.artist.isEmpty() ||
                (!previous.disc && report.source == PublishedInspection::Source::local)) {
                // The copy shares its text buffers with the previous identity, which is what
                // sharesTexts recognises later in albumsOf.
                ids.push_back(previous);
                continue;
            }
        }
        ids.push_back(ReportAlbum::albumID(report));
    }
    return ids;
}

template <typename Reports>
QList<ReportAlbum> albumsOf(const Reports& reports, const std::vector<ReportAlbum::ID>& ids) {
    using ID = ReportAlbum::ID;
    // The reports of each album in input order, albums in order of first appearance, so equal-sorting albums
    // come out the same way every time; each report is visited once.
    QHash<ID, std::size_t> groupIndex;
    // Groups hold positions in the input, so no report is copied while grouping.
    std::vector<std::vector<qsizetype>> groups;
    // The group of the report handled last. Each path below leaves it correct, which the neighbour
    // shortcut relies on: identities A, A, B, A go to groups 0, 0, 1 and, by look-up, 0 again.
    std::size_t lastGroup = 0;
    for (qsizetype i = 0; i < reports.size(); ++i) {
        const ID& id = ids[static_cast<std::size_t>(i)];
        // A neighbour's identity shared with this one names the same album without a look-up.
        if (i > 0 && sharesTexts(id, ids[static_cast<std::size_t>(i - 1)])) {
            groups[lastGroup].push_back(i);
            continue;
        }
        const auto found = groupIndex.constFind(id);
        if (found != groupIndex.constEnd()) {
            lastGroup = *found;
        } else {
            // The size before the append is the index of the group that emplace_back adds next.
            lastGroup = groups.size();
            groupIndex.insert(id, lastGroup);
            groups.emplace_back();
        }
        groups[lastGroup].push_back(i);
    }

    // Albums are summarised apart from each other, so ranges of them are summarised at once.
    constexpr std::size_t leastAlbumsPerRange = 512;
    // Sized in advance so that each range writes only its own elements, needing no lock and
    // keeping the order of the groups.
    std::vector<ReportAlbum> albums(groups.size());
    runInParallelRanges(
        groups.size(), leastAlbumsPerRange, [&](std::size_t, std::size_t begin, std::size_t end) {
            // Each range has its own format lines, because looking one up may add to the list and
            // it has no lock.
            FormatLines formatLines;
            for (std::size_t g = begin; g < end; ++g) {
                const std::vector<qsizetype>& group = groups[g];
                // A group is created together with its first index, so it is never empty, and that
                // index is the earliest report of the album.
                const qsizetype first = group.front();
                AlbumBuilder builder(ids[static_cast<std::size_t>(first)], reports[first], formatLines);
                for (const qsizetype index : group)
                    builder.add(reports[index]);
                albums[g] = std::move(builder).finish();
            }
        });
    return sortedByTitleArtistAndDisc(std::move(albums));
}

} // namespace

std::vector<ReportAlbum::ID> ReportAlbum::albumIDs(const QList<TonwickReport>& reports) {
    return albumIDsOf(reports);
}

std::vector<ReportAlbum::ID> ReportAlbum::albumIDs(const ReportList& reports) {
    return albumIDsOf(reports);
}

QList<ReportAlbum> ReportAlbum::albums(const QList<TonwickReport>& reports) {
    return albums(reports, albumIDs(reports));
}

// The identities must be those albumIDs gives for this same list: they are matched to the reports
// by position, and their number is not checked.
QList<ReportAlbum> ReportAlbum::albums(const QList<TonwickReport>& reports, const std::vector<ID>& ids) {
    return albumsOf(reports, ids);
}

QList<ReportAlbum> ReportAlbum::albums(const ReportList& reports, const std::vector<ID>& ids) {
    return albumsOf(reports, ids);
}

// Both lists must already be in the order that albums() produces. Albums are only interleaved, not
// combined: one whose identity occurs in both lists appears twice, the one from the first list
// ahead.
QList<ReportAlbum> ReportAlbum::mergedAlbums(QList<ReportAlbum> a, QList<ReportAlbum> b) {
    if (b.isEmpty())
        return a;
    const LocalizedStandardOrder order;
    // Must rank any two albums as sortedByTitleArtistAndDisc does, or the merge would get input
    // that is unsorted by its own measure.
    const auto precedes = [&order](const ReportAlbum& x, const ReportAlbum& y) {
        if (const int byTitle = order.compare(x.title, y.title))
            return byTitle < 0;
        if (const int byArtist = order.compare(x.artist, y.artist))
            return byArtist < 0;
        return scalarOrderLess(x.id.disc.value_or(QString()), y.id.disc.value_or(QString()));
    };
    QList<ReportAlbum> merged;
    merged.reserve(a.size() + b.size());
    // The comparison takes const references, so albums are compared in place and moved only when
    // they are written to the result.
    std::merge(std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()),
               std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()),
               std::back_inserter(merged), precedes);
    return merged;
}

// Minus infinity ranks an album without a value below those that have one; the two functions after
// this do the same.
double ReportAlbum::averagePLRSortValue() const {
    return plr.average.value_or(-std::numeric_limits<double>::infinity());
}

double ReportAlbum::minimumPSRSortValue() const {
    return psr.minimum.value_or(-std::numeric_limits<double>::infinity());
}

double ReportAlbum::averageDRSortValue() const {
    return dr.average.value_or(-std::numeric_limits<double>::infinity());
}

// An album without a date ranks as the oldest.
Timestamp ReportAlbum::lastAnalyzedSortValue() const {
    return lastAnalyzed.value_or(Timestamp::distantPast());
}

size_t qHash(const ReportAlbum::ID& id, size_t seed) noexcept {
    // Hashing the presence of the disc key as well keeps an absent key apart from an empty one,
    // which value_or alone would make alike.
    return qHashMulti(seed, id.title, id.artist, id.disc.has_value(), id.disc.value_or(QString()));
}

} // namespace tonwick
