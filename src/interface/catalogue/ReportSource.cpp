/*
 * Gives each report source its label, turns a label back into its source and tells which reports a
 * source lets through.
 */
#include "interface/catalogue/ReportSource.h"

namespace tonwick {

QString rawValue(ReportSource source) {
    switch (source) {
    case ReportSource::all:
        return QStringLiteral("All Reports");
    case ReportSource::files:
        return QStringLiteral("Files");
    case ReportSource::discs:
        return QStringLiteral("Audio CD");
    }
    return {};
}

std::optional<ReportSource> reportSourceFromRawValue(const QString& text) {
    // Each label is compared exactly, so "Files" gives files while "files" gives none. A source
    // added to the enum is found only once it is in this list too.
    for (ReportSource source : {ReportSource::all, ReportSource::files, ReportSource::discs})
        if (rawValue(source) == text)
            return source;
    return std::nullopt;
}

bool sourceKeeps(ReportSource source, const TonwickReport& report) {
    switch (source) {
    case ReportSource::all:
        return true;
    case ReportSource::files:
        return report.source == PublishedInspection::Source::local;
    case ReportSource::discs:
        return report.source == PublishedInspection::Source::cd;
    }
    return false;
}

} // namespace tonwick
