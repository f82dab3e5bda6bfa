/*
 * Connects the window state and the model to the widgets. Actions from the user are written to the
 * state or the model, and their change signals come back here to refresh either the frame (visible
 * page and toolbar) or the content of the panes. The sheets and the removal alert follow the state
 * in the same way: a state value asks for a dialog, its signal runs the matching present function,
 * and the end of the dialog clears the value again. The constructor builds the widgets once; later
 * changes switch, show or enable them.
 */
#include "interface/catalogue/CatalogueWindow.h"

#include "interface/EditReportSheet.h"
#include "interface/catalogue/CatalogueWindowMainArea.h"
#include "interface/catalogue/CatalogueWindowPanes.h"
#include "interface/catalogue/StatusArea.h"
#include "interface/cd/DiscChooser.h"
#include "interface/common/AlertSize.h"
#include "interface/common/BusyIndicator.h"
#include "interface/common/ContentUnavailableView.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/Icons.h"
#include "interface/publishing/PublishingReview.h"
#include "publishing/CatalogueAddress.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace tonwick {
namespace {

// Closes the window's presented sheet or alert, if any, without its ending reaching the window's state.
template <typename Dialog> void dismiss(QPointer<Dialog>& presented, QObject* window) {
    // Disconnecting comes before closing because close() makes a visible dialog emit finished,
    // which would run the `ended` handler and write to the state a second time. The handler from
    // present() has the window as its context object, so disconnecting the window removes it.
    if (presented) {
        presented->disconnect(window);
        presented->close();
    }
}

// Makes the dialog the window's presented one, named for tests, and opens it; when it ends while still the
// presented one, `ended` runs.
template <typename Dialog, typename Ended>
void present(QPointer<Dialog>& presented, Dialog* dialog, const char* name, QObject* window, Ended ended) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The pointer is set before the dialog opens so that the comparison in the finished handler
    // holds from the start. As a QPointer it becomes null by itself once the closed dialog is
    // deleted.
    presented = dialog;
    // The handler captures `presented` by reference, so that pointer must live as long as the
    // context object; the callers pass members of the window itself. If another dialog has taken
    // the place meanwhile, the comparison fails and the older dialog's end leaves the state alone.
    QObject::connect(dialog, &QDialog::finished, window, [&presented, dialog, ended] {
        if (presented == dialog)
            ended();
    });
    // open() returns at once and leaves the event loop running, so results arrive through finished
    // and not as a return value.
    dialog->open();
}

} // namespace

// The order of the steps matters: mainArea_ must exist before the pages that are parented to it,
// and the make functions must run before the object names are set and before refreshFrame, since
// both use the pointers those functions assign.
CatalogueWindow::CatalogueWindow(TonwickModel& model, QWidget* parent)
    : QMainWindow(parent)
    , state_(model) {
    setObjectName(QStringLiteral("catalogue"));
    setWindowTitle(QStringLiteral("Tonwick"));
    setUnifiedTitleAndToolBarOnMac(true);

    auto* body = new QWidget(this);
    body->setMinimumSize(1030, 575);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    statusArea_ = new StatusArea(model, body);
    mainArea_ = new CatalogueWindowMainArea(state_, body);
    pages_ = new QStackedLayout(mainArea_);
    loadingPage_ = makeLoadingPage();
    emptyPage_ = makeEmptyPage();
    panes_ = new CatalogueWindowPanes(state_, mainArea_);
    pages_->addWidget(loadingPage_);
    pages_->addWidget(emptyPage_);
    pages_->addWidget(panes_);
    column->addWidget(statusArea_);
    // The stretch of 1 gives spare height to the main area, while the status area keeps the height
    // it asks for.
    column->addWidget(mainArea_, 1);
    setCentralWidget(body);
    makeToolbar();
    statusArea_->setObjectName(QStringLiteral("statusArea"));
    panes_->setObjectName(QStringLiteral("panes"));
    mainArea_->setObjectName(QStringLiteral("mainArea"));
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    emptyAnalyzeFiles_->setObjectName(QStringLiteral("emptyAnalyzeFilesButton"));
    emptyAnalyzeCD_->setObjectName(QStringLiteral("emptyAnalyzeCDButton"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    analyzeFiles_->setObjectName(QStringLiteral("analyzeFilesAction"));
    analyzeCD_->setObjectName(QStringLiteral("analyzeCDAction"));
    publish_->setObjectName(QStringLiteral("publishAction"));
    website_->setObjectName(QStringLiteral("websiteAction"));
    searchAction_->setObjectName(QStringLiteral("searchAction"));
    search_->setObjectName(QStringLiteral("searchField"));

    // These changes alter what the panes list but neither the visible page nor the toolbar, so the
    // content alone is refreshed. All signals in the list must share one signature, or the loop
    // variable has no common type.
    for (auto signal :
         {&CatalogueWindowState::sourceChanged, &CatalogueWindowState::catalogueViewChanged,
          &CatalogueWindowState::openedAlbumChanged, &CatalogueWindowState::selectedAlbumsChanged,
          &CatalogueWindowState::albumOrderChanged, &CatalogueWindowState::albumListOrderChanged,
          &CatalogueWindowState::queryChanged, &CatalogueWindowState::orderChanged})
        connect(&state_, signal, this, &CatalogueWindow::refreshContent);
    // A change of the reports can turn the empty page into the catalogue or back, so the frame is
    // brought up to date as well as the content.
    connect(&model, &TonwickModel::reportsChanged, this, [this] {
        refreshFrame();
        refreshContent();
    });
    // A new selection leaves the listed rows as they are, so the panes reuse the content they last
    // derived.
    connect(&model, &TonwickModel::selectionChanged, this, [this] {
        if (mainArea() == MainArea::catalogue)
            panes_->refreshSelection();
    });
    for (auto signal : {&TonwickModel::loadingChanged, &TonwickModel::progressChanged})
        connect(&model, signal, this, [this] {
            // Progress changes many times per item; only a change of the busy state concerns the frame. The
            // content depends on the reports, not on the busy state: it is derived again only when the
            // catalogue comes into view.
            if (busy_ != state_.model().isBusy() || mainArea() == MainArea::loading) {
                // The page before and after tells whether the panes have just come into view. When
                // loading ends with three reports, the page goes from loadingPage_ to panes_ and
                // the content is derived; when an analysis starts with the panes already visible,
                // the page stays and the busy overlays are enough.
                const QWidget* shown = pages_->currentWidget();
                refreshFrame();
                if (pages_->currentWidget() != shown)
                    refreshContent();
                else
                    panes_->refreshBusy();
            }
        });
    // Typing already leaves the field equal to the query, so the field is written to only when the
    // query was changed elsewhere. Without the comparison, setText would move the cursor to the
    // end while the user edits in the middle of the text.
    connect(&state_, &CatalogueWindowState::queryChanged, this, [this] {
        if (search_->text() != state_.query())
            search_->setText(state_.query());
    });
    // The dialogs are opened and closed through these state signals alone. Code that wants one
    // sets the state value and does not call the present functions.
    connect(&state_, &CatalogueWindowState::chooseCDChanged, this, &CatalogueWindow::presentDiscChooser);
    connect(&state_, &CatalogueWindowState::confirmPublishingChanged, this,
            &CatalogueWindow::presentPublishingReview);
    connect(&state_, &CatalogueWindowState::editingChanged, this, &CatalogueWindow::presentEditSheet);
    connect(&state_, &CatalogueWindowState::removingChanged, this, &CatalogueWindow::presentRemovalAlert);
    // The widgets have not yet reacted to any signal, so the first page, the toolbar and the
    // content are set directly.
    refreshFrame();
    refreshContent();
}

// The stretches at the top and bottom share the spare height equally and so keep the spinner and
// its label centred.
QWidget* CatalogueWindow::makeLoadingPage() {
    auto* page = new QWidget(mainArea_);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* spinner = new BusyIndicator(24, page);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* label = makeLabel(QStringLiteral("Opening reports…"), TextStyle::body, secondaryColour(palette()),
                            false, page);
    label->setAlignment(Qt::AlignCenter);
    column->addSpacing(6);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The spinner shows no text of its own, so it takes the label's text for screen readers.
    spinner->setAccessibleName(label->text());
    return page;
}

// Returns emptyState_ itself, so emptyPage_ and emptyState_ point to the same widget. The two
// buttons are its children and do the same as the toolbar's two analyze actions, which are hidden
// while this page is shown.
QWidget* CatalogueWindow::makeEmptyPage() {
    emptyState_ = new ContentUnavailableView(
        QStringLiteral("Analyze Your Music"), QStringLiteral("waveform.path"),
        QStringLiteral("You can also drop audio files or folders here."), mainArea_);
    const auto large = [](QPushButton* button) {
        button->setMinimumHeight(34);
        button->setIconSize(QSize(18, 18));
        QFont font = button->font();
        // Scales the button's own font, so a 13 point font becomes 14.3 points and a larger system
        // font stays larger.
        font.setPointSizeF(font.pointSizeF() * 1.1);
        button->setFont(font);
    };
    emptyAnalyzeFiles_ = new QPushButton(icon(QStringLiteral("folder.badge.plus"), Qt::white),
                                         QStringLiteral("Analyze Files or Folders…"), emptyState_);
    emptyAnalyzeFiles_->setDefault(true);
    large(emptyAnalyzeFiles_);
    makeProminent(emptyAnalyzeFiles_);
    connect(emptyAnalyzeFiles_, &QPushButton::clicked, this,
            [this] { state_.model().chooseFilesToAnalyze(); });
    emptyAnalyzeCD_ = new QPushButton(icon(QStringLiteral("opticaldisc")),
                                      QStringLiteral("Analyze Audio CD…"), emptyState_);
    large(emptyAnalyzeCD_);
    connect(emptyAnalyzeCD_, &QPushButton::clicked, this, [this] { state_.setChooseCD(true); });
    emptyState_->addAction(emptyAnalyzeFiles_);
    emptyState_->addAction(emptyAnalyzeCD_);
    return emptyState_;
}

// Creates the actions that refreshFrame shows, hides and enables, so it must run before the first
// refresh.
void CatalogueWindow::makeToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("catalogueToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar_->setIconSize(QSize(18, 18));
    toolbar_->toggleViewAction()->setEnabled(false);
    // A main window's default context menu lists its toolbars with a check mark each. Suppressing
    // it, together with the disabled toggle action above, keeps the user from hiding the toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);

    const auto button = [this](const QString& title, const QString& symbol, const QString& help) {
        QAction* action = toolbar_->addAction(icon(symbol), title);
        action->setToolTip(help);
        action->setStatusTip(help);
        return action;
    };
    // The key sequence is only formatted for the tooltip here. NativeText gives the platform's
    // spelling, such as Ctrl+O on Windows and the Command symbol with O on macOS.
    const QString shortcut = QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
    analyzeFiles_ = button(QStringLiteral("Analyze Files"), QStringLiteral("folder.badge.plus"),
                           QStringLiteral("Analyze audio files and folders (%1)").arg(shortcut));
    connect(analyzeFiles_, &QAction::triggered, this, [this] { state_.model().chooseFilesToAnalyze(); });
    analyzeCD_ = button(QStringLiteral("Analyze Audio CD"), QStringLiteral("opticaldisc"),
                        QStringLiteral("Analyze a mounted audio CD"));
    connect(analyzeCD_, &QAction::triggered, this, [this] { state_.setChooseCD(true); });
    publish_ = button(QStringLiteral("Publish to Tonwick"), QStringLiteral("arrow.up.circle"),
                      QStringLiteral("Review reports before publishing to Tonwick"));
    connect(publish_, &QAction::triggered, this, [this] { state_.setConfirmPublishing(true); });
    website_ = button(QStringLiteral("Open Tonwick Website"), QStringLiteral("globe"),
                      QStringLiteral("Open the public Tonwick catalogue"));
    // Hands the address to the desktop's browser and touches neither state nor model, which is why
    // refreshFrame leaves this action visible and enabled in each area.
    connect(website_, &QAction::triggered, this, [] { QDesktopServices::openUrl(defaultBaseURL()); });

    // An empty widget that expands takes up the free width and pushes the search field to the far
    // end.
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    search_ = new QLineEdit(toolbar_);
    search_->setPlaceholderText(QStringLiteral("Tracks, artists or albums"));
    search_->setClearButtonEnabled(true);
    search_->addAction(icon(QStringLiteral("magnifyingglass")), QLineEdit::LeadingPosition);
    search_->setFixedWidth(240);
    search_->setAccessibleName(QStringLiteral("Search"));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { state_.setQuery(text); });
    // A toolbar controls the visibility of an added widget through the action returned here, so
    // refreshFrame hides the search field by searchAction_ and not by search_.
    searchAction_ = toolbar_->addWidget(search_);
}

// Loading is tested first, so a library that is still being opened and has no reports yet shows
// the loading page and not the invitation to analyze music. With loading over, zero reports give
// the empty page and one report is enough for the catalogue.
CatalogueWindow::MainArea CatalogueWindow::mainArea() const {
    if (model().loading())
        return MainArea::loading;
    return model().reports().isEmpty() ? MainArea::empty : MainArea::catalogue;
}

void CatalogueWindow::refreshFrame() {
    // Remembered so that the progress handler can tell a change of the busy state from mere
    // progress.
    busy_ = model().isBusy();
    const MainArea area = mainArea();
    pages_->setCurrentWidget(area == MainArea::loading ? loadingPage_
                             : area == MainArea::empty ? emptyPage_
                                                       : static_cast<QWidget*>(panes_));
    const bool catalogue = area == MainArea::catalogue;
    // Outside the catalogue these would have nothing to act on or would double the empty page's
    // buttons. Hiding the search field does not clear the query.
    analyzeFiles_->setVisible(catalogue);
    analyzeCD_->setVisible(catalogue);
    publish_->setVisible(catalogue);
    searchAction_->setVisible(catalogue);
    analyzeFiles_->setEnabled(!busy_);
    analyzeCD_->setEnabled(!busy_);
    publish_->setEnabled(!busy_);
    emptyAnalyzeFiles_->setEnabled(!busy_);
    emptyAnalyzeCD_->setEnabled(!busy_);
}

// Does nothing while another page is shown, so the panes may hold old content until they come into
// view. Whoever switches the page to the catalogue must therefore call this afterwards.
void CatalogueWindow::refreshContent() {
    if (mainArea() == MainArea::catalogue)
        panes_->refresh();
}

void CatalogueWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Emitted for each show event, so a receiver that must act once has to make sure of that
    // itself. The base class handles the event first.
    emit shown();
}

// Brings the sheet in line with the state: a false flag closes it, a true one opens it unless it
// is already there.
void CatalogueWindow::presentDiscChooser() {
    if (!state_.chooseCD()) {
        dismiss(discChooser_, this);
        return;
    }
    if (discChooser_)
        return;
    // The sheet's analyze action closes the sheet first, then starts the analysis.
    auto* sheet = new DiscChooser(
        [this](InspectorDiscSource disc, std::optional<AudioCDMetadata> edition) {
            // The disc and the edition are this callback's own parameters, so they stay valid
            // while the sheet closes.
            state_.setChooseCD(false);
            model().analyzeDisc(std::move(disc), std::move(edition));
        },
        DiscChooserServices::standard(), this);
    // The cast lets the template deduce QDialog from both arguments; the pointer member and the
    // sheet would otherwise give two different types.
    present(discChooser_, static_cast<QDialog*>(sheet), "discChooser", this,
            [this] { state_.setChooseCD(false); });
}

// Follows the same pattern as the disc chooser. A sheet that is already open is kept, and later
// changes of the reports reach it through the connection made below.
void CatalogueWindow::presentPublishingReview() {
    if (!state_.confirmPublishing()) {
        dismiss(publishingReview_, this);
        return;
    }
    if (publishingReview_)
        return;
    TonwickModel& library = model();
    // Both actions close the sheet first, through confirmPublishing.
    auto* sheet = new PublishingReview(
        library.reports().toList(), library.publishableReports(),
        {.openReport = [this](TonwickReport report) { state_.showReviewedReport(report); },
         .publish = [this](QString key) { state_.publishReviewedReports(std::move(key)); },
         .keys = library.publishingKeys(),
         .connection = library.connection()},
        this);
    // The sheet is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion.
    connect(&library, &TonwickModel::reportsChanged, sheet, [sheet, &library] {
        sheet->state().setReports(library.reports().toList(), library.publishableReports());
    });
    present(publishingReview_, static_cast<QDialog*>(sheet), "publishingReview", this,
            [this] { state_.setConfirmPublishing(false); });
}

// Replaces an open sheet instead of keeping it, because the state may now name another report.
// When editing moves from report A to report B, A's sheet goes without clearing the state and a
// new one opens for B.
void CatalogueWindow::presentEditSheet() {
    if (editSheet_) {
        // The deletion is requested apart from close(), so the old sheet goes even if it refuses
        // the close event. It must precede dismiss, while the pointer is known to be set.
        editSheet_->deleteLater();
        dismiss(editSheet_, this);
    }
    const std::optional<TonwickReport>& report = state_.editing();
    if (!report)
        return;
    auto* sheet = new EditReportSheet(model(), *report, this);
    sheet->setWindowModality(Qt::WindowModal);
    present(editSheet_, static_cast<QDialog*>(sheet), "editSheet", this,
            [this] { state_.setEditing(std::nullopt); });
}

// Like the edit sheet, a new request replaces the alert on screen, since the reports to remove may
// differ.
void CatalogueWindow::presentRemovalAlert() {
    dismiss(removalAlert_, this);
    const std::optional<QList<TonwickReport>>& reports = state_.removing();
    if (!reports)
        return;
    auto* alert = new QMessageBox(this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(removalTitle(*reports));
    alert->setText(removalTitle(*reports));
    alert->setInformativeText(removalMessage(*reports));
    QPushButton* remove = alert->addButton(removalButtonTitle(*reports), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Cancel answers both Return and Escape, so removal takes a deliberate choice of the other
    // button.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    fitAlertToTexts(*alert);
    // The clicked button is compared because custom buttons do not yield a plain accepted or
    // rejected result. Each ending other than the remove button counts as a cancel. The alert
    // pointer is valid here because the handler runs during the alert's own signal.
    present(removalAlert_, alert, "removalAlert", this, [this, alert, remove] {
        if (alert->clickedButton() == remove)
            state_.confirmRemoval();
        else
            state_.setRemoving(std::nullopt);
    });
}

} // namespace tonwick
