#pragma once
// Fixtures for the detail view tests: a model loaded from real report files (and, when given, a rip-folder
// state file) and a work unit the test holds open to make the model busy.

#include "library/RipFolderWatch.h"
#include "library/TonwickModel.h"
#include "reports/ReportStorage.h"
#include "reports/TonwickReport.h"
#include "support/ModelFixtures.h"

#include <QList>

#include <memory>
#include <optional>

namespace tonwick::test {

struct DetailModel {
    explicit DetailModel(const QList<TonwickReport>& reports,
                         std::optional<RipFolderWatch> watch = std::nullopt);
    // Loads with these bytes as the rip-folder state file.
    DetailModel(const QList<TonwickReport>& reports, const QByteArray& stateFile);
    ~DetailModel();

    // The report file as stored now.
    TonwickReport storedReport(const QString& id) const;

    ReportStorage storage;
    std::shared_ptr<FakeFileChooser> chooser = std::make_shared<FakeFileChooser>();
    ManualSleeper sleeper;
    std::unique_ptr<TonwickModel> model;
};

// Keeps a manual work unit running from construction until release() or destruction.
class HeldWorkUnit {
public:
    explicit HeldWorkUnit(TonwickModel& model);
    ~HeldWorkUnit();

    void release();

private:
    TonwickModel& model_;
    std::shared_ptr<bool> released_ = std::make_shared<bool>(false);
};

// A complete local report with a three-band spectrum; the seed gives its identity.
TonwickReport completeReport(const QString& seed);

} // namespace tonwick::test
