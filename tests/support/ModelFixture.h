#pragma once
// The one library model of a test: a TonwickModel over a fresh reports folder of its own, loaded from real
// report files (and a rip-folder state file when given), with an open panel and a sleep (rip monitor,
// publishing retry) that the test answers, a publishing key store in memory and the catalogue connection
// the test gives; and the helpers that run the event loop until the model has settled.

#include "library/FileChooser.h"
#include "library/RipFolderWatch.h"
#include "library/TonwickModel.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonReader.h"
#include "publishing/PublishingKeyStore.h"
#include "publishing/TonwickConnection.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"
#include "support/InMemoryKeyStore.h"
#include "support/ManualSleeper.h"
#include "support/SampleReports.h"
#include "support/TestEnvironment.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace tonwick::test {

// Records every open-panel request; the test answers the latest one.
class FakeFileChooser final : public FileChooser {
public:
    void choose(Request request, Completion completion) override {
        requests.push_back(std::move(request));
        pending = std::move(completion);
    }

    // Answers the latest request with the URLs, or as cancelled when none are given.
    void answer(std::optional<QList<QUrl>> urls) {
        Completion completion = std::move(pending);
        pending = nullptr;
        ASSERT_TRUE(completion) << "no open panel is showing";
        completion(std::move(urls));
    }

    std::vector<Request> requests;
    Completion pending;
};

// A fresh, empty folder below the test root, named after the running test and the suffix.
inline QString freshTestFolder(const QString& suffix = {}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromLatin1(info->test_suite_name()) + "-" + QString::fromLatin1(info->name());
    name.replace('/', '-');
    const QString path = testRoot() + "/" + name + (suffix.isEmpty() ? QString() : "-" + suffix);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Report storage in a fresh application folder: <folder>/Tonwick/Reports/.
inline ReportStorage freshReportStorage() {
    return ReportStorage{QUrl::fromLocalFile(freshTestFolder("data") + "/Tonwick/Reports/")};
}

// Runs the event loop until the condition holds; false after the time-out.
template <typename Condition> bool waitUntil(Condition condition, int milliseconds = 10000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// Runs the event loop until no unit runs.
inline bool waitUntilIdle(const TonwickModel& model, int milliseconds = 10000) {
    return waitUntil([&] { return !model.isBusy(); }, milliseconds);
}

struct ModelFixture {
    // A model that has not loaded yet.
    explicit ModelFixture(ReportStorage reportStorage = freshReportStorage(),
                          TonwickConnection catalogue = TonwickConnection())
        : storage(std::move(reportStorage))
        , connection(std::move(catalogue))
        , model(newModel()) {}

    // A model that has not loaded yet, publishing to the given catalogue service.
    explicit ModelFixture(TonwickConnection catalogue)
        : ModelFixture(freshReportStorage(), std::move(catalogue)) {}

    // A model loaded from the reports, and from the rip-folder state when given.
    explicit ModelFixture(const QList<TonwickReport>& reports,
                          std::optional<RipFolderWatch> ripFolder = std::nullopt)
        : ModelFixture() {
        if (ripFolder)
            saveRipFolderWatch(*ripFolder, ripFolderStateFile(storage.directory));
        load(reports);
    }

    // Leaves nothing running behind: a unit still running is cancelled and waited for, whether or not the
    // model ever loaded.
    ~ModelFixture() {
        if (model && model->work()) {
            model->work()->cancel();
            waitUntil([this] { return !model->work(); }, 5000);
        }
    }

    ModelFixture(const ModelFixture&) = delete;
    ModelFixture& operator=(const ModelFixture&) = delete;

    // Writes the reports as report files, then loads the library.
    void load(const QList<TonwickReport>& reports = {}) {
        for (const TonwickReport& report : reports)
            storage.save(report);
        QCoro::waitFor(model->load());
        EXPECT_FALSE(model->loading());
    }

    // Puts these bytes in the rip-folder state file's place, for a load to read.
    void writeRipFolderStateFile(const QByteArray& bytes) const {
        const QByteArray path = localPathBytes(ripFolderStateFile(storage.directory));
        QDir().mkpath(QFile::decodeName(parentPath(path)));
        writeFileAtomically(path, bytes);
    }

    // Replaces the model with a new one over the same folder, open panel and sleep, and loads it.
    void restart() {
        model.reset();
        model = newModel();
        load();
    }

    // The reports as stored now, read back from the folder.
    QList<TonwickReport> storedReports() const {
        const BlockingAudioWork::Cancellation cancellation;
        return storage.loadCatalogue(cancellation).reports.toList();
    }

    // The report file of the identity as stored now; throws when there is none.
    TonwickReport storedReport(const QString& id) const {
        const QByteArray bytes = tonwick::readFile(QFile::encodeName(reportFile(id)));
        return TonwickReport::fromJson(json::readJson(bytes.toStdString()));
    }

    // The model's report of the identity.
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

    QString applicationFolder() const {
        return QFile::decodeName(parentPath(localPathBytes(storage.directory)));
    }
    QString stateFile() const { return applicationFolder() + "/Rip Folder.json"; }
    QString reportFile(const QString& id) const {
        return storage.directory.toLocalFile() + "/" + ReportStorage::reportFileName(id);
    }
    QString reportFile(const TonwickReport& report) const { return reportFile(report.id); }

    ReportStorage storage;
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    ManualSleeper sleeper;
    std::shared_ptr<InMemoryKeyStore> keyStore = std::make_shared<InMemoryKeyStore>();
    TonwickConnection connection;
    std::unique_ptr<TonwickModel> model;

private:
    std::unique_ptr<TonwickModel> newModel() {
        return std::make_unique<TonwickModel>(storage, chooser, sleeper.sleeper(), connection,
                                              PublishingKeyStore(keyStore));
    }
};

// Keeps a manual work unit running from construction until release() or destruction.
class HeldWorkUnit {
public:
    explicit HeldWorkUnit(TonwickModel& model)
        : model_(model) {
        model_.startWork(QStringLiteral("Holding…"), TonwickModel::WorkKind::user,
                         [released = released_](std::stop_token token) {
                             return
                                 [](std::shared_ptr<bool> released, std::stop_token token) -> QCoro::Task<> {
                                     while (!*released && !token.stop_requested())
                                         co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                                 }(released, token);
                         });
        EXPECT_TRUE(model_.isBusy());
    }
    ~HeldWorkUnit() { release(); }
    HeldWorkUnit(const HeldWorkUnit&) = delete;
    HeldWorkUnit& operator=(const HeldWorkUnit&) = delete;

    void release() {
        *released_ = true;
        EXPECT_TRUE(waitUntilIdle(model_));
    }

private:
    TonwickModel& model_;
    std::shared_ptr<bool> released_ = std::make_shared<bool>(false);
};

} // namespace tonwick::test
