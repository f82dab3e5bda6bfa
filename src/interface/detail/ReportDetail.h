#pragma once
// The page of one track report in the detail pane: source badge, title lines, format line, the "Report
// Actions" menu, the missing measurements with the way to complete them, six measurement cards, the spectrum
// and the analysis date. It reads the report and the busy state from the model at every update; besides
// opening the public link and revealing the file (a reveal that fails becomes the model's issue) it changes
// nothing itself: every other action is the host's.

#include "interface/detail/ReportMetric.h"
#include "reports/TonwickReport.h"

#include <QScrollArea>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QMenu;
class QVBoxLayout;

namespace tonwick {

class SpectrumView;
class TonwickModel;

// The six cards of a report, in grid order: Dynamics (PLR), Minimum PSR, Classic DR, Integrated Loudness,
// Loudness Range and True Peak.
std::array<ReportMetric, 6> reportMetrics(const TonwickReport& report);

class ReportDetail : public QScrollArea {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> editing;     // "Edit Track Details…"
        std::function<void()> removing;    // "Remove Local Report…"
        std::function<void()> reanalyzing; // "Analyze Again"
        std::function<void()> locating;    // both "Locate Original File…" commands
    };

    // Shows the model's report with this id; shows nothing while no report has it.
    ReportDetail(TonwickModel& model, QString reportID, Actions actions, QWidget* parent = nullptr);

    const QString& reportID() const { return reportID_; }
    // Redraws from the model's current state; the file-system tests are made anew.
    void refresh();

private:
    // Redraws when the report or the busy state differ from the last drawing.
    void modelChanged();
    struct Drawn {
        TonwickReport report;
        bool busy = false;
    };

    void clearSections();
    void clearMenu();
    void dropSpectrum();
    void draw(const TonwickReport& report, bool busy);
    QWidget* makeHeader(const TonwickReport& report, bool busy);
    QWidget* makeMissingMeasurementsCard(const TonwickReport& report, const QStringList& missing, bool busy);
    QWidget* makeMeasurements(const TonwickReport& report);
    void fillMenu(const TonwickReport& report, bool missing, bool busy);

    TonwickModel& model_;
    QString reportID_;
    Actions actions_;
    QWidget* page_;
    QVBoxLayout* sections_;
    QMenu* menu_;
    SpectrumView* spectrum_ = nullptr;
    std::optional<Drawn> drawn_;
    bool measurementsExpanded_ = false;
};

} // namespace tonwick
