#include "reports/ReportAlbum.h"

#include "platform/TextOrder.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

namespace tonwick {
namespace {

// Lower case by the Unicode default mapping, composed so that canonically equivalent texts are one key.
QString albumKey(const QString& text) {
    return text.trimmed().toLower().normalized(QString::NormalizationForm_C);
}

struct ScalarLess {
    bool operator()(const QString& a, const QString& b) const { return scalarOrderLess(a, b); }
};

QStringList sortedDistinct(const std::set<QString, ScalarLess>& values) {
    return QStringList(values.begin(), values.end());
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

ReportAlbum ReportAlbum::fromReports(const TonwickReport& first, const QList<TonwickReport>& group) {
    ReportAlbum album;
    album.id = albumID(first);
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

    for (const TonwickReport& report : group) {
        const AudioAuthenticity& m = report.measurement;
        if (report.isComplete())
            ++album.completeCount;
        if (report.duration > 0 && std::isfinite(report.duration))
            album.duration += report.duration;
        codecs.insert(m.codec);
        FormatKey format{m.codec, m.bitDepth, m.sampleRate, m.channels};
        if (std::find(seenFormats.begin(), seenFormats.end(), format) == seenFormats.end()) {
            recordingFormats.insert(report.formatSummary());
            seenFormats.push_back(std::move(format));
        }
        if (report.metadata.year)
            years.insert(*report.metadata.year);
        for (const QString& number : report.metadata.catalogNumbers)
            catalogNumbers.insert(number);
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
    album.plr = makeMeasurements(plr);
    album.psr = makeMeasurements(psr);
    album.dr = makeMeasurements(dr);
    album.loudness = makeMeasurements(loudness);
    album.loudnessRange = makeMeasurements(loudnessRange);
    album.peak = makeMeasurements(peak);
    return album;
}

QList<ReportAlbum> ReportAlbum::albums(const QList<TonwickReport>& reports) {
    // Groups in order of first appearance, so equal-sorting albums come out the same way every time.
    QHash<ID, qsizetype> groupIndex;
    std::vector<QList<TonwickReport>> groups;
    for (const TonwickReport& report : reports) {
        ID id = albumID(report);
        const auto found = groupIndex.constFind(id);
        if (found != groupIndex.constEnd()) {
            groups[static_cast<size_t>(*found)].append(report);
        } else {
            groupIndex.insert(std::move(id), static_cast<qsizetype>(groups.size()));
            groups.push_back({report});
        }
    }

    QList<ReportAlbum> albums;
    albums.reserve(static_cast<qsizetype>(groups.size()));
    for (const QList<TonwickReport>& group : groups)
        albums.append(fromReports(group.first(), group));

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
