#pragma once
// The one loop through which every analysis of tracks goes: one item at a time, each new report merged with
// the listed report of the same identity, saved and put into the model's list right after its analysis;
// reports queued for removal meanwhile are removed between items.

#include "library/TonwickModel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace tonwick {

class BatchRunner {
public:
    explicit BatchRunner(TonwickModel& model)
        : model_(model) {}

    // Runs the items under the title and ends with the batch's status and issue.
    QCoro::Task<> run(QList<TonwickModel::BatchItem> items, QString title, std::stop_token token);

    // The status and issue that end a batch: the saved and removed counts, "Analysis stopped." when the
    // token was stopped, and the first of the failures.
    void summarize(qint64 saved, QSet<QString> removed, QStringList failures, std::stop_token token);

    // Brings an item's analysis fraction to the model on the GUI thread; callable from any thread.
    static void relayProgress(QPointer<TonwickModel> model, QString action, qint64 finished, QString item,
                              double fraction);

private:
    TonwickModel& model_;
};

} // namespace tonwick
