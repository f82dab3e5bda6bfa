#include "reports/ReportAlbum.h"

#include "platform/TextOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    while (begin < end && view[begin].isSpace())
        ++begin;
    while (end > begin && view[end - 1].isSpace())
        --end;
    const QStringView trimmed = view.sliced(begin, end - begin);
    if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString key(trimmed.size(), Qt::Uninitialized);
        QChar* out = key.data();
        for (QChar c : trimmed) {
            const char16_t unit = c.unicode();
            *out++ = QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
        }
        return key;
    }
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
    if (!id.title.isEmpty())
        id.artist = albumKey(report.displayArtist());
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

ReportAlbum::Measurements ReportAlbum::makeMeasurements(const std::vector<std::optional<double>>& values) {
    Measurements summary;
    double sum = 0;
    for (const std::optional<double>& value : values) {
        if (!value || !std::isfinite(*value))
            continue;
        ++summary.count;
        sum += *value;
        summary.minimum = summary.minimum ? std::min(*summary.minimum, *value) : *value;
        summary.maximum = summary.maximum ? std::max(*summary.maximum, *value) : *value;
    }
    if (summary.count > 0)
        summary.average = sum / summary.count;
    return summary;
}

namespace {

// The summary of one album; its members in input order, the first report giving title and artist.
ReportAlbum summarise(ReportAlbum::ID id, const TonwickReport& first,
                      const std::vector<const TonwickReport*>& group) {
    ReportAlbum album;
    album.id = std::move(id);
    album.title = album.id.title.isEmpty() ? QStringLiteral("Tracks Without an Album") : first.metadata.album;
    if (!album.id.artist.isEmpty())
        album.artist = first.displayArtist();
    album.count = static_cast<int>(group.size());

    std::set<QString, ScalarLess> codecs;
    std::set<QString, ScalarLess> recordingFormats;
    std::set<QString, ScalarLess> catalogNumbers;
    std::set<qint64> years;
    // Reports of one album mostly share a format; its summary line is made once per distinct format.
    using FormatKey = std::tuple<QString, std::optional<QString>, double, int>;
    std::vector<FormatKey> seenFormats;
    std::vector<std::optional<double>> plr, psr, dr, loudness, loudnessRange, peak;
    for (auto* values : {&plr, &psr, &dr, &loudness, &loudnessRange, &peak})
        values->reserve(static_cast<size_t>(group.size()));

    for (const TonwickReport* member : group) {
        const TonwickReport& report = *member;
        const AudioAuthenticity& m = report.measurement;
        if (report.isComplete())
            ++album.completeCount;
        if (report.duration > 0 && std::isfinite(report.duration))
            album.duration += report.duration;
        insertDistinct(codecs, m.codec);
        FormatKey format{m.codec, m.bitDepth, m.sampleRate, m.channels};
        if (std::find(seenFormats.begin(), seenFormats.end(), format) == seenFormats.end()) {
            recordingFormats.insert(report.formatSummary());
            seenFormats.push_back(std::move(format));
        }
        if (report.metadata.year)
            years.insert(*report.metadata.year);
        for (const QString& number : report.metadata.catalogNumbers)
            insertDistinct(catalogNumbers, number);
        if (m.measuredAt && (!album.lastAnalyzed || *m.measuredAt > *album.lastAnalyzed))
            album.lastAnalyzed = m.measuredAt;

        plr.push_back(plrOf(report));
        psr.push_back(m.trackDynamics ? m.trackDynamics->minimumPSR : std::nullopt);
        dr.push_back(m.trackDynamics && m.trackDynamics->classicDR
                         ? std::optional<double>(*m.trackDynamics->classicDR)
                         : std::nullopt);
        loudness.push_back(m.integratedLoudness);
        loudnessRange.push_back(m.loudnessRange);
        peak.push_back(m.truePeak);
    }

    album.formats = sortedDistinct(codecs).join(QStringLiteral(" / "));
    album.recordingFormats = sortedDistinct(recordingFormats);
    album.catalogNumbers = sortedDistinct(catalogNumbers);
    album.years = QList<qint64>(years.begin(), years.end());
    album.plr = ReportAlbum::makeMeasurements(plr);
    album.psr = ReportAlbum::makeMeasurements(psr);
    album.dr = ReportAlbum::makeMeasurements(dr);
    album.loudness = ReportAlbum::makeMeasurements(loudness);
    album.loudnessRange = ReportAlbum::makeMeasurements(loudnessRange);
    album.peak = ReportAlbum::makeMeasurements(peak);
    return album;
}

} // namespace

ReportAlbum ReportAlbum::fromReports(const TonwickReport& first, const QList<TonwickReport>& group) {
    std::vector<const TonwickReport*> members;
    members.reserve(static_cast<size_t>(group.size()));
    for (const TonwickReport& report : group)
        members.push_back(&report);
    return summarise(albumID(first), first, members);
}

QList<ReportAlbum> ReportAlbum::albums(const QList<TonwickReport>& reports) {
    // Groups in order of first appearance, so equal-sorting albums come out the same way every time.
    QHash<ID, size_t> groupIndex;
    std::vector<ID> ids;
    std::vector<std::vector<const TonwickReport*>> groups;
    for (const TonwickReport& report : reports) {
        ID id = albumID(report);
        const auto found = groupIndex.constFind(id);
        if (found != groupIndex.constEnd()) {
            groups[*found].push_back(&report);
        } else {
            groupIndex.insert(id, groups.size());
            ids.push_back(std::move(id));
            groups.push_back({&report});
        }
    }

    QList<ReportAlbum> albums;
    albums.reserve(static_cast<qsizetype>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i)
        albums.append(summarise(std::move(ids[i]), *groups[i].front(), groups[i]));

    const LocalizedStandardOrder order;
    std::stable_sort(albums.begin(), albums.end(), [&order](const ReportAlbum& a, const ReportAlbum& b) {
        if (const int byTitle = order.compare(a.title, b.title))
            return byTitle < 0;
        if (const int byArtist = order.compare(a.artist, b.artist))
            return byArtist < 0;
        return scalarOrderLess(a.id.disc.value_or(QString()), b.id.disc.value_or(QString()));
    });
    return albums;
}

double ReportAlbum::averagePLRSortValue() const {
    return plr.average.value_or(-std::numeric_limits<double>::infinity());
}

double ReportAlbum::minimumPSRSortValue() const {
    return psr.minimum.value_or(-std::numeric_limits<double>::infinity());
}

double ReportAlbum::averageDRSortValue() const {
    return dr.average.value_or(-std::numeric_limits<double>::infinity());
}

Timestamp ReportAlbum::lastAnalyzedSortValue() const {
    return lastAnalyzed.value_or(Timestamp::distantPast());
}

size_t qHash(const ReportAlbum::ID& id, size_t seed) noexcept {
    return qHashMulti(seed, id.title, id.artist, id.disc.has_value(), id.disc.value_or(QString()));
}

} // namespace tonwick
