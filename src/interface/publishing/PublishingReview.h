#pragma once
// The window-modal sheet "Review Reports for Publishing": the ready and the incomplete reports behind a
// segmented switch, the counts of what stays unsent, a key field while no key is stored, and the publish
// button. It looks for a stored key when first shown and hands a key to the publish action, but neither
// publishes nor closes itself on publishing: the presenter does both.

#include "interface/publishing/PublishingReviewState.h"

#include <QDialog>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tonwick {

class BusyIndicator;
class SymbolLabel;

class PublishingReview final : public QDialog {
    Q_OBJECT

public:
    PublishingReview(QList<TonwickReport> reports, QList<TonwickReport> ready,
                     PublishingReviewState::Setup setup, QWidget* parent = nullptr);

    PublishingReviewState& state() { return state_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void refresh();
    void fillList();

    PublishingReviewState state_;
    QAbstractButton* readySegment_;
    QAbstractButton* incompleteSegment_;
    QWidget* listFrame_;
    QVBoxLayout* rows_;
    QLabel* emptyList_;
    QWidget* counts_;
    SymbolLabel* localOnly_;
    SymbolLabel* published_;
    QWidget* keyBlock_;
    QLineEdit* keyField_;
    SymbolLabel* keyIssue_;
    BusyIndicator* activity_;
    QPushButton* close_;
    QPushButton* publish_;
    // What the list shows now, so that it is rebuilt only when that changes.
    QList<TonwickReport> listed_;
    bool listedIncomplete_ = false;
    bool listFilled_ = false;
};

} // namespace tonwick
