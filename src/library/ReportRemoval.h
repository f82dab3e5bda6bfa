#pragma once
// Removing the model's queued reports: their rip-folder files are recorded as handled first, then each
// report file is deleted in turn; the list, the selection and the texts change once at the end.

#include "library/TonwickModel.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <stop_token>

namespace tonwick {

class ReportRemoval {
public:
    // How a removal shows itself: as the "Removing local reports…" unit with its progress and status, or
    // silently inside an analysis batch, where a cancelled removal queues the reports it left again.
    enum class Mode { shown, silent };

    explicit ReportRemoval(TonwickModel& model)
        : model_(model) {}

    // Starts the "Removing local reports…" unit unless the model is busy.
    void start();
    // Removes the reports queued now and returns the identities of those whose files are gone.
    QCoro::Task<QSet<QString>> removeQueuedReports(Mode mode, std::stop_token token);

private:
    // How a removal went so far: the reports whose files are gone and the texts of those that could not be
    // removed.
    struct Run {
        enum class Ending { completed, cancelled, failed };
        Ending ending = Ending::completed;
        // Why the rip-folder state could not be stored, for Ending::failed.
        std::exception_ptr failure;
        QSet<QString> removed;
        QStringList failures;
    };

    QCoro::Task<Run> markRemovedRipsHandled(QList<TonwickReport> removal, std::stop_token token);
    QCoro::Task<Run> deleteReportFiles(QList<TonwickReport> removal, Mode mode, Run run,
                                       std::stop_token token);
    void finish(const QList<TonwickReport>& removal, Mode mode, const Run& run);

    TonwickModel& model_;
};

} // namespace tonwick
