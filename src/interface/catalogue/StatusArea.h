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

    // Rows and controls, for tests and accessibility checks.
    QWidget* progressRow() const { return progressRow_; }
    QWidget* bannerRow() const { return bannerRow_; }
    BusyIndicator* spinner() const { return spinner_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* actionLabel() const { return action_; }
    QLabel* itemLabel() const { return item_; }
    QLabel* queuedLabel() const { return queued_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* workButton() const { return workButton_; }
    QLabel* messageLabel() const { return messageText_; }
    // "exclamationmark.triangle" for an error, "checkmark.circle" for a status text.
    const QString& messageSymbol() const { return messageSymbol_; }
    QToolButton* dismissButton() const { return dismiss_; }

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
