#pragma once
// How a new analysis of a track combines with the report the library already holds for it.

#include "reports/TonwickReport.h"

namespace tonwick {

// The batch rule: with an unchanged fingerprint the earlier track details stay; an earlier private report
// keeps the new one private, without public identifier or publication flag, and lends its album artist
// when the new report has none. Nothing else of the earlier report is taken.
TonwickReport mergeWithEarlierReport(TonwickReport report, const TonwickReport& earlier);

// The reanalysis rule: the earlier report's identity, source and track details with the new measurement,
// duration and analysed file; private when either is; unpublished and not awaiting publication.
TonwickReport reanalyzedReport(const TonwickReport& earlier, TonwickReport fresh);

} // namespace tonwick
