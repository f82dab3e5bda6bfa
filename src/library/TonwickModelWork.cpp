// Work units: the one entry that starts them, the body that turns their outcome into texts, the end that
// starts queued removals, and the two pieces analysis batches report through.

#include "library/TonwickModel.h"

#include "library/CountedNoun.h"
#include "platform/work/PostedStart.h"

#include <QCoreApplication>
#include <QLocale>

#include <exception>
#include <utility>

namespace tonwick {
namespace {

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void TonwickModel::startWork(QString action, bool automatic, Operation operation) {
    if (isBusy())
        return;
    if (automatic) {
        setAutomaticPublishingIssue(std::nullopt);
    } else {
        setIssue(std::nullopt);
        setStatus(QString());
    }
    setProgress(Progress{std::move(action), QString(), 0, 0, 0});
    setPublishingAutomatically(automatic);
    auto task = std::make_shared<TaskHandle>();
    setWork(task);
    startPosted(this, [model = QPointer<TonwickModel>(this), automatic, operation = std::move(operation),
                       task] { runWork(model, automatic, operation, task); });
}

QCoro::Task<> TonwickModel::runWork(QPointer<TonwickModel> model, bool automatic, Operation operation,
                                    std::shared_ptr<TaskHandle> task) {
    std::exception_ptr failure;
    try {
        co_await operation(task->token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return;
    if (failure) {
        if (task->isCancelled() || isCancellation(failure)) {
            model->setStatus(automatic && !model->automaticPublishingEnabled_
                                 ? QStringLiteral("Automatic publishing paused.")
                                 : QStringLiteral("Canceled."));
        } else if (automatic) {
            model->setAutomaticPublishingIssue(userFacingDescription(failure));
        } else {
            model->setIssue(userFacingDescription(failure));
        }
    }
    model->finishWork(automatic, task->isCancelled());
}

void TonwickModel::finishWork(bool automatic, bool cancelled) {
    setProgress(std::nullopt);
    setWork(nullptr);
    setPublishingAutomatically(false);
    if (!queuedRemovalIDs_.isEmpty())
        startRemovalWork();
    if (!automatic || cancelled)
        startAutomaticPublishingIfNeeded();
}

void TonwickModel::summarizeBatch(qint64 saved, QSet<QString> removed, QStringList failures,
                                  std::stop_token token) {
    QString text = QLocale().toString(saved) + ' ' + countedNoun(saved, "report", "reports") + " saved.";
    if (!removed.isEmpty()) {
        const qint64 count = removed.size();
        text +=
            ' ' + QString::number(count) + " local " + countedNoun(count, "report", "reports") + " removed.";
    }
    if (token.stop_requested())
        text.prepend(QStringLiteral("Analysis stopped. "));
    setStatus(text);
    if (!failures.isEmpty()) {
        const qint64 count = failures.size();
        setIssue(QLocale().toString(count) + ' ' + countedNoun(count, "track", "tracks") +
                 QStringLiteral(" couldn’t be analyzed. ") + failures.front());
    }
}

void TonwickModel::relayProgress(QPointer<TonwickModel> model, QString action, qint64 finished, QString item,
                                 double fraction) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [model = std::move(model), action = std::move(action), finished, item = std::move(item), fraction] {
            if (!model || !model->progress_)
                return;
            const Progress& current = *model->progress_;
            if (current.action != action || current.finished != finished || current.item != item)
                return;
            Progress next = current;
            if (current.fraction <= fraction)
                next.fraction = fraction;
            model->setProgress(std::move(next));
        },
        Qt::QueuedConnection);
}

} // namespace tonwick
