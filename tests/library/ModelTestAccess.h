#pragma once
// The private steps of the model's work units that tests drive directly, and a model over fresh folders.

#include "library/TonwickModel.h"
#include "support/ModelFixtures.h"

#include <QCoroTask>

#include <memory>

namespace tonwick {

struct TonwickModelTestAccess {
    static void summarizeBatch(TonwickModel& model, qint64 saved, QSet<QString> removed, QStringList failures,
                               std::stop_token token) {
        model.summarizeBatch(saved, std::move(removed), std::move(failures), std::move(token));
    }
    static QCoro::Task<QSet<QString>> removeQueuedReports(TonwickModel& model, bool silent,
                                                          std::stop_token token) {
        return model.removeQueuedReports(silent, std::move(token));
    }
    static void finishLoading(TonwickModel& model) { model.setLoading(false); }
    static QCoro::Task<> runAnalysisBatch(TonwickModel& model, QList<TonwickModel::BatchItem> items,
                                          QString title, std::stop_token token) {
        return model.runAnalysisBatch(std::move(items), std::move(title), std::move(token));
    }
};

namespace test {

// A model over a fresh reports folder with a fake file chooser and a manual sleep.
struct ModelUnderTest {
    explicit ModelUnderTest(ReportStorage reportStorage = freshReportStorage())
        : storage(std::move(reportStorage))
        , model(std::make_unique<TonwickModel>(storage, chooser, sleeper.sleeper())) {}

    // Writes the reports as report files, then loads the library.
    void load(const QList<TonwickReport>& reports = {}) {
        for (const TonwickReport& report : reports)
            storage.save(report);
        QCoro::waitFor(model->load());
    }

    QString applicationFolder() const {
        QString reports = storage.directory.toLocalFile();
        while (reports.endsWith('/'))
            reports.chop(1);
        return reports.left(reports.lastIndexOf('/'));
    }
    QString stateFile() const { return applicationFolder() + "/Rip Folder.json"; }
    QString reportFile(const TonwickReport& report) const {
        return storage.directory.toLocalFile() + "/" + ReportStorage::reportFileName(report.id);
    }

    ReportStorage storage;
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    ManualSleeper sleeper;
    std::unique_ptr<TonwickModel> model;
};

} // namespace test
} // namespace tonwick
