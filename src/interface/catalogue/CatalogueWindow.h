#pragma once
// The catalogue window: the status strip above the main area, which shows the loading indicator, the empty
// state or the catalogue panes; the toolbar with the search field; the drop target for files and folders;
// the disc chooser, the edit sheet, the publishing review and the removal confirmation. Every action ends in
// a model operation or a state change.

#include "interface/catalogue/CatalogueWindowMainArea.h"
#include "interface/catalogue/CatalogueWindowState.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLineEdit;
#include <QDialog>
#include <QMessageBox>
class QPushButton;
class QStackedLayout;
class QToolBar;

namespace tonwick {

class CatalogueWindowPanes;
class ContentUnavailableView;
class StatusArea;

class CatalogueWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit CatalogueWindow(TonwickModel& model, QWidget* parent = nullptr);

    CatalogueWindowState& state() { return state_; }
    TonwickModel& model() const { return state_.model(); }

    enum class MainArea { loading, empty, catalogue };
    MainArea mainArea() const;

signals:
    // The window was shown; the application starts its start-up tasks then.
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeLoadingPage();
    QWidget* makeEmptyPage();
    void makeToolbar();
    void refreshFrame();
    void refreshContent();
    void presentDiscChooser();
    void presentEditSheet();
    void presentPublishingReview();
    void presentRemovalAlert();

    CatalogueWindowState state_;
    StatusArea* statusArea_;
    CatalogueWindowMainArea* mainArea_;
    QStackedLayout* pages_;
    QWidget* loadingPage_;
    QWidget* emptyPage_;
    ContentUnavailableView* emptyState_;
    QPushButton* emptyAnalyzeFiles_;
    QPushButton* emptyAnalyzeCD_;
    CatalogueWindowPanes* panes_;
    QToolBar* toolbar_;
    QAction* analyzeFiles_;
    QAction* analyzeCD_;
    QAction* publish_;
    QAction* website_;
    QAction* searchAction_;
    QLineEdit* search_;
    QPointer<QMessageBox> removalAlert_;
    QPointer<QDialog> discChooser_;
    QPointer<QDialog> editSheet_;
    QPointer<QDialog> publishingReview_;
    bool busy_ = false;
};

} // namespace tonwick
