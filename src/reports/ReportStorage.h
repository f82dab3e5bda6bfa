#pragma once
// The folder of report files: one compact JSON file per report, named from its identity. Loads, saves and
// removes are blocking and run on the report-files queue. Writes are atomic, so a report file is never seen
// half-written.

#include "platform/work/BlockingAudioWork.h"
#include "reports/ReportList.h"
#include "reports/TonwickReport.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tonwick {

struct ReportStorage {
    // The result of a load: reports newest first, undated last, and the count of unusable report files.
    struct Catalogue {
        ReportList reports;
        int unreadable = 0;
    };

    // Files above this size are never read; they count as unreadable.
    static constexpr qint64 maximumReportFileSize = 16 * 1024 * 1024;

    QUrl directory;

    bool operator==(const ReportStorage&) const = default;

    // Application data "Tonwick/Reports"; made once, safely under concurrent first use.
    static const ReportStorage& defaultStorage();

    // The base64 of the identity's UTF-8 bytes with "/" replaced by "_", and ".json".
    static QString reportFileName(const QString& id);

    // Creates the folder (mode 0700) when missing, deletes the temporary files of report writes cut short
    // by a crash, and reads every "*.json" entry that is not hidden. A report beyond the limits of
    // ReportLimits.h counts as unreadable.
    // Throws the file system's error for the folder, CancellationError when cancelled before an entry.
    Catalogue loadCatalogue(const BlockingAudioWork::Cancellation& cancellation) const;

    // Writes the report's file atomically, replacing any file of the same identity. Throws the file system's
    // or the encoder's error, and UserFacingError for a report beyond the limits of ReportLimits.h; a failed
    // save leaves the earlier file intact.
    void save(const TonwickReport& report) const;

    // Deletes the report's file; a file already gone is success.
    void remove(const TonwickReport& report) const;
};

} // namespace tonwick
