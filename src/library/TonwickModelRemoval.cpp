// Removing queued reports: their rip-folder files are recorded as handled first, then each report file is
// deleted in turn; the list, the selection and the texts change once at the end.

#include "library/TonwickModel.h"

#include "platform/WorkQueue.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tonwick {
namespace {

QCoro::Task<> discardRemoved(QCoro::Task<QSet<QString>> task) {
    co_await task;
}

QString reportCount(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" local report") : QStringLiteral(" local reports"));
}

Timestamp measuredAt(const TonwickReport& report) {
    return report.measurement.measuredAt.value_or(Timestamp::distantPast());
}

} // namespace

void TonwickModel::queueRemoval(QSet<QString> ids) {
    QSet<QString> queued = queuedRemovalIDs_;
    for (const TonwickReport& report : reports_) {
        if (ids.contains(report.id))
            queued.insert(report.id);
    }
    setQueuedRemovalIDs(std::move(queued));
    if (!queuedRemovalIDs_.isEmpty())
        startRemovalWork();
}

void TonwickModel::startRemovalWork() {
    startWork(QStringLiteral("Removing local reports…"), false, [this](std::stop_token token) {
        return discardRemoved(removeQueuedReports(false, std::move(token)));
    });
}

QCoro::Task<QSet<QString>> TonwickModel::removeQueuedReports(bool silent, std::stop_token token) {
    const QPointer<TonwickModel> self(this);
    QList<TonwickReport> removal;
    for (const TonwickReport& report : reports_) {
        if (queuedRemovalIDs_.contains(report.id))
            removal.push_back(report);
    }
    setQueuedRemovalIDs({});
    if (removal.isEmpty())
        co_return QSet<QString>();

    enum class Ending { completed, cancelled, failed };
    Ending ending = Ending::completed;
    std::exception_ptr failure;
    QSet<QString> removed;
    QStringList failures;

    if (ripWatch_) {
        RipFolderWatch watch = *ripWatch_;
        QList<TonwickReport> newestFirst = removal;
        std::stable_sort(
            newestFirst.begin(), newestFirst.end(),
            [](const TonwickReport& a, const TonwickReport& b) { return measuredAt(b) < measuredAt(a); });
        QSet<QString> seen;
        for (const TonwickReport& report : newestFirst) {
            if (!report.originalFile)
                continue;
            const std::optional<QString> path = relativePath(*report.originalFile, watch.folder);
            if (!path || seen.contains(*path))
                continue;
            seen.insert(*path);
            watch.handled.insert(*path, report.measurement.fileStamp);
        }
        if (watch != *ripWatch_) {
            auto save = [watch, file = ripFolderStateFile()](const BlockingAudioWork::Cancellation&) {
                saveRipFolderWatch(watch, file);
            };
            try {
                co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(save));
            } catch (const CancellationError&) {
                ending = Ending::cancelled;
            } catch (...) {
                ending = Ending::failed;
                failure = std::current_exception();
            }
            if (!self)
                co_return QSet<QString>();
            if (ending == Ending::completed)
                setRipWatch(std::move(watch));
        }
    }

    for (qsizetype index = 0; ending == Ending::completed && index < removal.size(); ++index) {
        const TonwickReport& report = removal[index];
        if (token.stop_requested()) {
            ending = Ending::cancelled;
            break;
        }
        if (!silent)
            setProgress(Progress{QStringLiteral("Removing local reports"), report.metadata.title, index,
                                 removal.size(), 0});
        auto remove = [store = store_, report](const BlockingAudioWork::Cancellation&) {
            store.remove(report);
        };
        try {
            co_await BlockingAudioWork::run(reportFilesQueue(), token, std::move(remove));
            removed.insert(report.id);
        } catch (const CancellationError&) {
            ending = Ending::cancelled;
        } catch (...) {
            failures.push_back(report.metadata.title + QStringLiteral(": ") +
                               userFacingDescription(std::current_exception()));
        }
        if (!self)
            co_return removed;
    }

    if (ending == Ending::cancelled && silent) {
        QSet<QString> queued = queuedRemovalIDs_;
        for (const TonwickReport& report : removal) {
            if (!removed.contains(report.id))
                queued.insert(report.id);
        }
        setQueuedRemovalIDs(std::move(queued));
    } else if (ending == Ending::failed) {
        setIssue(QStringLiteral("Couldn’t remove the selected reports. ") + userFacingDescription(failure));
    }

    if (reports_.removeIf([&](const TonwickReport& report) { return removed.contains(report.id); }) > 0)
        emit reportsChanged();
    setSelection(selection_ - removed);
    if (!silent)
        setStatus(reportCount(removed.size()) + QStringLiteral(" removed."));
    if (!failures.isEmpty())
        setIssue(reportCount(failures.size()) + QStringLiteral(" couldn’t be removed. ") + failures.front());
    co_return removed;
}

} // namespace tonwick
