#pragma once
// The catalogue window's source filter: all reports, those of files or those of audio CDs.

#include "reports/TonwickReport.h"

#include <QString>

#include <optional>

namespace tonwick {

enum class ReportSource { all, files, discs };

// "All Reports", "Files", "Audio CD"; the picker labels.
QString rawValue(ReportSource source);
// Exactly the raw values above; none for any other text.
std::optional<ReportSource> reportSourceFromRawValue(const QString& text);

bool sourceKeeps(ReportSource source, const TonwickReport& report);

} // namespace tonwick
