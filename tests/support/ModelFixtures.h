#pragma once
// Fixtures for tests of the library model: a file chooser the test answers, a sleep the test fires, reports
// written as real report files, and helpers that run the event loop until the model has settled.

#include "library/FileChooser.h"
#include "library/TonwickModel.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"
#include "support/SampleReports.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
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

// A sleep that ends only when the test fires it, or with CancellationError once its token is stopped.
class ManualSleeper {
public:
    TonwickModel::Sleeper sleeper() {
        return [state = state_](std::chrono::milliseconds duration, std::stop_token token) {
            return sleep(state, duration, std::move(token));
        };
    }

    // Durations asked for so far, in order.
    const std::vector<std::chrono::milliseconds>& requested() const { return state_->requested; }

    int pendingCount() const {
        int count = 0;
        for (const auto& sleep : state_->pending)
            count += sleep->resumed ? 0 : 1;
        return count;
    }

    // Ends every pending sleep normally.
    void fireAll() {
        auto pending = std::move(state_->pending);
        state_->pending.clear();
        for (const auto& sleep : pending)
            resume(sleep, false);
    }

private:
    struct PendingSleep {
        std::coroutine_handle<> handle;
        bool resumed = false;
        bool cancelled = false;
    };
    struct State {
        std::vector<std::chrono::milliseconds> requested;
        std::vector<std::shared_ptr<PendingSleep>> pending;
    };
    struct Suspend {
        std::shared_ptr<PendingSleep> sleep;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { sleep->handle = handle; }
        void await_resume() const noexcept {}
    };

    static void resume(const std::shared_ptr<PendingSleep>& sleep, bool cancelled) {
        if (sleep->resumed || !sleep->handle)
            return;
        sleep->resumed = true;
        sleep->cancelled = cancelled;
        sleep->handle.resume();
    }

    static QCoro::Task<> sleep(std::shared_ptr<State> state, std::chrono::milliseconds duration,
                               std::stop_token token) {
        state->requested.push_back(duration);
        auto pending = std::make_shared<PendingSleep>();
        state->pending.push_back(pending);
        // Resumes on a later turn, never inside request_stop().
        std::stop_callback onStop(token, [pending] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [pending] { resume(pending, true); }, Qt::QueuedConnection);
        });
        // Named: g++ 12 destroys an aggregate temporary inside a co_await expression twice.
        Suspend suspend{pending};
        co_await suspend;
        if (pending->cancelled)
            throw CancellationError{};
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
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
