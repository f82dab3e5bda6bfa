#pragma once
// Fixtures for tests of the library model: a file chooser the test answers, a sleep the test fires, reports
// written as real report files, and helpers that run the event loop until the model has settled.

#include "library/FileChooser.h"
#include "library/TonwickModel.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"
#include "support/ManualSleeper.h"
#include "support/SampleReports.h"
#include "support/TestEnvironment.h"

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

// A complete local report whose identity and fingerprint derive from the seed.
inline TonwickReport makeModelReport(const QString& seed, std::optional<double> measuredAt = 1000.0) {
    TonwickReport report;
    report.id = seedDigest(seed);
    report.measurement = completeMeasurement(report.id);
    if (measuredAt)
        report.measurement.measuredAt = Timestamp{*measuredAt};
    report.metadata = {seed, QStringLiteral("Artist"), QStringLiteral("Album"), 1, std::nullopt, 2020, {}};
    report.duration = 180.5;
    report.originalFile = QUrl::fromLocalFile("/music/" + seed + ".flac");
    return report;
}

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

// Runs the event loop until the model is idle: loaded and no unit running.
inline bool waitUntilIdle(const TonwickModel& model, int milliseconds = 10000) {
    return waitUntil([&] { return !model.isBusy(); }, milliseconds);
}

} // namespace tonwick::test
