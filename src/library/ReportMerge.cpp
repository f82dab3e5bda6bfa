/*
 * Combines a fresh report with an earlier one in two ways: one keeps the new report and takes over
 * chosen earlier values, the other puts the new measurement under the earlier identity. In both, a
 * private mark on either side survives.
 */
#include "library/ReportMerge.h"

namespace tonwick {

TonwickReport mergeWithEarlierReport(TonwickReport report, const TonwickReport& earlier) {
    if (earlier.measurement.fingerprint == report.measurement.fingerprint)
        report.metadata = earlier.metadata;
    // A new report that is already private skips this and keeps its own fields.
    if (earlier.isPrivate && !report.isPrivate) {
        report.isPrivate = true;
        report.publicID.reset();
        report.awaitingAutomaticPublication.reset();
        if (!report.albumArtist)
            report.albumArtist = earlier.albumArtist;
    }
    return report;
}

TonwickReport reanalyzedReport(const TonwickReport& earlier, TonwickReport fresh) {
    fresh.id = earlier.id;
    fresh.source = earlier.source;
    fresh.metadata = earlier.metadata;
    fresh.isPrivate = earlier.isPrivate || fresh.isPrivate;
    fresh.publicID.reset();
    // The earlier album artist wins here, whereas mergeWithEarlierReport only fills a gap with it.
    if (earlier.albumArtist)
        fresh.albumArtist = earlier.albumArtist;
    fresh.awaitingAutomaticPublication.reset();
    return fresh;
}

} // namespace tonwick
