#pragma once
// A loaded model over a fresh reports folder, with an open panel and a rip-monitor sleep the test answers.

#include "support/ModelFixtures.h"

#include <memory>

namespace tonwick::test {

struct ModelHarness {
    ReportStorage store = freshReportStorage();
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    ManualSleeper sleeper;
    std::unique_ptr<TonwickModel> model;

    // Makes a new model over the same folder and sleeper and waits for its load.
    void start() {
        model.reset();
        model = std::make_unique<TonwickModel>(store, chooser, sleeper.sleeper());
        model->load();
        ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    }

    // The stored reports, read back from disk.
    QList<TonwickReport> storedReports() const {
        BlockingAudioWork::Cancellation cancellation;
        return store.loadCatalogue(cancellation).reports;
    }

    std::optional<TonwickReport> listed(const QString& id) const {
        for (const TonwickReport& report : model->reports()) {
            if (report.id == id)
                return report;
        }
        return std::nullopt;
    }

    // Starts the analysis of the URLs and waits until the model is idle again.
    void analyze(const QList<QUrl>& urls, int milliseconds = 60000) {
        model->analyzeFiles(urls);
        ASSERT_TRUE(model->isBusy());
        ASSERT_TRUE(waitUntilIdle(*model, milliseconds));
    }
};

inline QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

} // namespace tonwick::test
