#pragma once
// The report of one analysed audio-CD track: its identity from the disc's table-of-contents digest and the
// track number, and its track details from the chosen edition or, failing that, from the disc itself.

#include "analysis/AudioAuthenticity.h"
#include "cd/AudioCDMetadata.h"
#include "cd/InspectorDiscSource.h"
#include "reports/TonwickReport.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tonwick {

// The standard Base64 text of the digest (with padding), ":" and the decimal track number.
QString discReportID(const QByteArray& digest, qint64 trackNumber);

// The year of an edition: the first four characters of its edition date, else of its first release date,
// read as a decimal integer; none without such a date, for an empty one, or when they are no integer.
std::optional<qint64> editionYear(const AudioCDMetadata& edition);

// The CD report of the analysed copy of the track. Its duration is the decoded length; the album artist is
// the edition's artist whenever an edition was chosen, also when none of its tracks is this one.
TonwickReport makeDiscReport(const AudioAuthenticity::FileAnalysis& analysis, const InspectorDiscSource& disc,
                             const InspectorDiscSource::Track& track,
                             const std::optional<AudioCDMetadata>& edition);

} // namespace tonwick
