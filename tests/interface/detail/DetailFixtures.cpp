/*
 * Puts a model on top of real report files and can keep it busy for as long as a test needs. Each
 * constructor writes its files into a fresh storage folder before it creates and loads the model,
 * so the load finds them on disk. storedReport() parses the file itself, so it shows what was
 * saved, not what the model holds in memory.
 */
#include "interface/detail/DetailFixtures.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>

namespace tonwick::test {

DetailModel::DetailModel(const QList<TonwickReport>& reports, std::optional<RipFolderWatch> watch)
    : storage(freshReportStorage()) {
    QDir().mkpath(storage.directory.toLocalFile());
    for (const TonwickReport& report : reports)
        storage.save(report);
    if (watch)
        saveRipFolderWatch(*watch, ripFolderStateFile(storage.directory));
    model = std::make_unique<TonwickModel>(storage, chooser, sleeper.sleeper());
    QCoro::waitFor(model->load());
}

DetailModel::~DetailModel() {
    // Cancelling first lets a unit that is still running end within the five-second wait below.
    if (model && model->work())
        model->work()->cancel();
    waitUntilIdle(*model, 5000);
}

DetailModel::DetailModel(const QList<TonwickReport>& reports, const QByteArray& stateFile)
    : storage(freshReportStorage()) {
    QDir().mkpath(storage.directory.toLocalFile());
    for (const TonwickReport& report : reports)
        storage.save(report);
    QFile file(ripFolderStateFile(storage.directory).toLocalFile());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stateFile);
    file.close();
    model = std::make_unique<TonwickModel>(storage, chooser, sleeper.sleeper());
    QCoro::waitFor(model->load());
}

TonwickReport DetailModel::storedReport(const QString& id) const {
    QFile file(storage.directory.toLocalFile() + "/" + ReportStorage::reportFileName(id));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no report file");
    return TonwickReport::fromJson(json::Json::parse(file.readAll().toStdString()));
}

HeldWorkUnit::HeldWorkUnit(TonwickModel& model)
    : model_(model) {
    model_.startWork(QStringLiteral("Holding…"), false, [released = released_](std::stop_token token) {
        // The flag and the token are passed as parameters because a coroutine copies those into
        // its own frame, while captures would belong to the closure, which can be gone after the
        // first co_await.
        return [](std::shared_ptr<bool> released, std::stop_token token) -> QCoro::Task<> {
            while (!*released && !token.stop_requested())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }(released, token);
    });
    EXPECT_TRUE(model_.isBusy());
}

HeldWorkUnit::~HeldWorkUnit() {
    release();
}

void HeldWorkUnit::release() {
    *released_ = true;
    // Returns once the loop has seen the flag, so the model is idle again for the caller.
    EXPECT_TRUE(waitUntilIdle(model_));
}

TonwickReport completeReport(const QString& seed) {
    TonwickReport report = makeModelReport(seed);
    report.metadata.catalogNumbers = {QStringLiteral("CAT-1"), QStringLiteral("CAT-2")};
    return report;
}

} // namespace tonwick::test
