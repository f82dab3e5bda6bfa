#pragma once
// The strip at the top of the catalogue window: the running work unit's progress with its cancel (or pause)
// button, else the last error with a dismiss button, else the last status text; hidden when there is nothing
// to say. It shows the model's state only and changes nothing but the model's messages and its work.

#include "library/TonwickModel.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tonwick {

class BusyIndicator;

class StatusArea final : public QWidget {
    Q_OBJECT

public:
    explicit StatusArea(TonwickModel& model, QWidget* parent = nullptr);

    // What the strip shows now.
    enum class Shown { nothing, progress, issue, status };
    Shown shown() const;

    // The progress bar's value, 0 to 1, for a unit that knows its total.
    static double barValue(const TonwickModel::Progress& progress);

    // Pauses automatic publishing, or cancels the running unit.
    void pauseOrCancelWork();
    // Clears exactly the error the banner shows.
    void dismissMessage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    TonwickModel& model_;
    QWidget* progressRow_;
    BusyIndicator* spinner_;
    QProgressBar* bar_;
    QLabel* action_;
    QLabel* item_;
    QLabel* queued_;
    QLabel* count_;
    QPushButton* workButton_;
    QWidget* bannerRow_;
    QLabel* messageIcon_;
    QLabel* messageText_;
    QString messageSymbol_;
    QToolButton* dismiss_;
};

} // namespace tonwick
