/*
 * Builds the report of one CD track in two layers: the disc's own details go in first, and those
 * of a matching edition track then replace them as a whole. The identity rests on the disc's
 * digest and the track number alone, so choosing another edition leaves it unchanged.
 */
#include "library/DiscReport.h"

namespace tonwick {
namespace {

// The characters are checked first because toLongLong would also accept surrounding white space. A
// lone sign gives nothing, and so does "19-1".
std::optional<qint64> decimalInteger(const QString& text) {
    const qsizetype start = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype index = start; index < text.size(); ++index) {
        if (text[index] < QLatin1Char('0') || text[index] > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toLongLong(nullptr, 10);
}

PublishedInspection::Metadata discMetadata(const InspectorDiscSource& disc,
                                           const InspectorDiscSource::Track& track) {
    return {track.title, QString(), disc.title, track.number, 1, std::nullopt, {}};
}

} // namespace

QString discReportID(const QByteArray& digest, qint64 trackNumber) {
    return QString::fromLatin1(digest.toBase64()) + QLatin1Char(':') + QString::number(trackNumber);
}

std::optional<qint64> editionYear(const AudioCDMetadata& edition) {
    // The first release date counts only when the edition date is absent; an edition date that is
    // present but empty gives no year.
    const std::optional<QString>& date = edition.editionDate ? edition.editionDate : edition.firstReleaseDate;
    if (!date || date->isEmpty())
        return std::nullopt;
    // "1998-05-12" is cut to "1998" and gives 1998; "May 1998" is cut to "May " and gives nothing.
    return decimalInteger(date->left(4));
}

TonwickReport makeDiscReport(const AudioAuthenticity::FileAnalysis& analysis, const InspectorDiscSource& disc,
                             const InspectorDiscSource::Track& track,
                             const std::optional<AudioCDMetadata>& edition) {
    TonwickReport report;
    report.id = discReportID(disc.digest, track.number);
    report.source = PublishedInspection::Source::cd;
    report.measurement = analysis.report;
    report.duration = analysis.duration;
    report.metadata = discMetadata(disc, track);
    if (!edition)
        return report;
    report.albumArtist = edition->artist;
    for (const AudioCDMetadata::Track& candidate : edition->tracks) {
        // The first track at this position wins, and its values are not filled in from the disc's.
        if (candidate.position == track.number) {
            report.metadata = {candidate.title,        candidate.artist,    edition->title,
                               candidate.position,     edition->discNumber, editionYear(*edition),
                               edition->catalogNumbers};
            break;
        }
    }
    return report;
}

} // namespace tonwick
