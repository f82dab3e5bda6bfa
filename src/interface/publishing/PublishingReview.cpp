/*
 * Builds the publishing sheet and keeps it in step with state_, which holds the reports, the
 * chosen list and the entered key. Widgets hold no decisions of their own: segment clicks, key
 * edits and the publish button call into state_, and its changed signal runs refresh, which writes
 * the current values back into the widgets. refresh leaves the report list to fillList, which
 * rebuilds the rows only when the list differs from the one last drawn. Showing the sheet asks the
 * state to load the saved key, and closing it passes through done, which tells the state first.
 */
#include "interface/publishing/PublishingReview.h"

#include "interface/common/BusyIndicator.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/FieldFocus.h"
#include "interface/common/Icons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tonwick {
namespace {

// The width is fixed while the height comes from the state. With the 22 pixel margins on both
// sides, 516 pixels remain for the content.
constexpr int sheetWidth = 560;

// The report's title over its artist and album, the empty ones left out; one element for accessibility.
QWidget* titleBlock(const TonwickReport& report, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    QLabel* title = makeLabel(report.metadata.title, TextStyle::body, std::nullopt, false, block);
    // Long titles and names wrap inside the list rather than run on past its edge.
    title->setWordWrap(true);
    // Starts from the label's own font, so that only the weight changes and the size chosen by the
    // text style stays.
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    column->addWidget(title);
    QStringList names;
    for (const QString& name : {report.metadata.artist, report.metadata.album}) {
        if (!name.isEmpty())
            names << name;
    }
    // Joining only the non-empty names avoids a stray separator: artist "A" and album "B" give "A
    // · B", artist "A" alone gives "A", and with neither the second label is not made at all.
    const QString subtitle = names.join(QStringLiteral(" · "));
    if (!subtitle.isEmpty()) {
        QLabel* names =
            makeLabel(subtitle, TextStyle::caption, secondaryColour(block->palette()), false, block);
        names->setWordWrap(true);
        column->addWidget(names);
    }
    // Both kinds of row read this name back from the block and put it on themselves, so the spoken
    // text is composed here once, as "Title, Artist · Album".
    block->setAccessibleName(subtitle.isEmpty() ? report.metadata.title
                                                : report.metadata.title + ", " + subtitle);
    return block;
}

// A row that opens its report: the title block over the missing measurements, and a chevron; the whole
// row takes clicks.
class IncompleteRow final : public QAbstractButton {
public:
    IncompleteRow(const TonwickReport& report, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("incompleteRow"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        // The vertical margins come to 6, the same insets as in readyRow, so titles keep their
        // place when the list switches.
        row->setContentsMargins(8, 2 + 4, 8, 2 + 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        QWidget* block = titleBlock(report, this);
        texts->addWidget(block);
        const QString missing = report.missingMeasurements().join(QStringLiteral(" · "));
        QLabel* missingLabel =
            makeLabel(missing, TextStyle::caption, secondaryColour(palette()), false, this);
        missingLabel->setObjectName(QStringLiteral("missingMeasurements"));
        // A long list of names wraps, so that it stays beside the chevron.
        missingLabel->setWordWrap(true);
        texts->addWidget(missingLabel);
        // The stretch gives the texts all spare width and thereby holds the chevron at the
        // trailing edge.
        row->addLayout(texts, 1);
        auto* chevron = new QLabel(this);
        chevron->setObjectName(QStringLiteral("chevron"));
        // The icon's side follows the height of the row's font, so it grows with larger text.
        const int side = QFontMetrics(font()).height();
        chevron->setPixmap(
            tonwick::icon(QStringLiteral("chevron.right"), secondaryColour(palette())).pixmap(side, side));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // The search is recursive and reaches the labels inside the title block too. It has to
        // come after the last child is added, since a child added later would receive the mouse
        // itself instead of passing it to the row.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(block->accessibleName() + ", " + missing);
        setAccessibleDescription(QStringLiteral("Open this report in the catalogue"));
        setToolTip(QStringLiteral("Open this report in the catalogue"));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Paints only the highlight behind the row; the texts and the chevron are child widgets and
    // draw themselves on top. Keyboard focus shows the same highlight as hovering and pressing.
    // The inset leaves a small gap to the neighbours: a row of 500 by 40 gets a rectangle of 496
    // by 38.
    void paintEvent(QPaintEvent*) override {
        if (!underMouse() && !isDown() && !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cardFillColour(palette()));
        painter.drawRoundedRect(rect().adjusted(2, 1, -2, -1), 5, 5);
    }
    // The highlight depends on underMouse, so entering and leaving each request a repaint;
    // otherwise it could appear late or stay behind after the pointer has gone.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// A ready report has nothing to open, so its row is a plain widget without click handling or
// focus.
QWidget* readyRow(const TonwickReport& report, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("readyRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    QWidget* block = titleBlock(report, row);
    layout->addWidget(block, 1);
    row->setAccessibleName(block->accessibleName());
    return row;
}

// Makes one half of the status picker. The expanding width lets the halves fill the row, and the
// text is left to refresh because it contains a count.
QToolButton* segment(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Creates every widget before the first refresh, which touches nearly all of them. Texts that
// depend on the state start empty here and are filled there.
PublishingReview::PublishingReview(QList<TonwickReport> reports, QList<TonwickReport> ready,
                                   PublishingReviewState::Setup setup, QWidget* parent)
    : QDialog(parent)
    , state_(std::move(reports), std::move(ready), std::move(setup)) {
    setWindowTitle(QStringLiteral("Review Reports for Publishing"));
    setWindowModality(Qt::WindowModal);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(14);

    QLabel* title = makeLabel(QStringLiteral("Review Reports for Publishing"), TextStyle::title2,
                              std::nullopt, false, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    stack->addWidget(title);
    QLabel* explanation =
        makeLabel(QStringLiteral("Track details, measurements and frequency spectra from ready "
                                 "reports will appear in the public Tonwick catalogue."),
                  TextStyle::body, secondaryColour(palette()), false, this);
    explanation->setWordWrap(true);
    stack->addWidget(explanation);

    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("reportStatus"));
    picker->setAccessibleName(QStringLiteral("Report Status"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    readySegment_ = segment(QStringLiteral("readySegment"), picker);
    incompleteSegment_ = segment(QStringLiteral("incompleteSegment"), picker);
    auto* group = new QButtonGroup(picker);
    // Exclusive, so checking one segment unchecks the other.
    group->setExclusive(true);
    group->addButton(readySegment_);
    group->addButton(incompleteSegment_);
    segments->addWidget(readySegment_);
    segments->addWidget(incompleteSegment_);
    stack->addWidget(picker);
    // Uses clicked rather than toggled: refresh calls setChecked, which emits toggled but not
    // clicked, so updating the segments does not call back into the state.
    connect(readySegment_, &QAbstractButton::clicked, this, [this] { state_.setShowsIncomplete(false); });
    connect(incompleteSegment_, &QAbstractButton::clicked, this, [this] { state_.setShowsIncomplete(true); });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportList"));
    scroll->setAccessibleName(QStringLiteral("Reports for Publishing"));
    scroll->setMinimumHeight(180);
    // The list frame follows the viewport's width. With the horizontal scroll bar off, this is
    // what makes long labels wrap at the visible edge.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Base);
    listFrame_ = new QWidget(scroll);
    listFrame_->setBackgroundRole(QPalette::Base);
    rows_ = new QVBoxLayout(listFrame_);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(0);
    // Made once and kept for the life of the sheet. It joins the layout only while the shown list
    // is empty, see fillList.
    emptyList_ = makeLabel(QString(), TextStyle::body, secondaryColour(palette()), false, listFrame_);
    emptyList_->setObjectName(QStringLiteral("emptyList"));
    emptyList_->setAlignment(Qt::AlignCenter);
    scroll->setWidget(listFrame_);
    // The list is the only stretching part of the column, so it takes the height left over when
    // the counts or the key block are hidden.
    stack->addWidget(scroll, 1);

    counts_ = new QWidget(this);
    counts_->setObjectName(QStringLiteral("statusCounts"));
    auto* countRow = new QHBoxLayout(counts_);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(16);
    localOnly_ = new SymbolLabel(QStringLiteral("lock"), QString(), TextStyle::callout,
                                 secondaryColour(palette()), counts_);
    localOnly_->setObjectName(QStringLiteral("localOnlyCount"));
    published_ = new SymbolLabel(QStringLiteral("checkmark.circle"), QString(), TextStyle::callout,
                                 secondaryColour(palette()), counts_);
    published_->setObjectName(QStringLiteral("alreadyPublishedCount"));
    countRow->addStretch(1);
    countRow->addWidget(localOnly_);
    countRow->addWidget(published_);
    countRow->addStretch(1);
    stack->addWidget(counts_);

    keyBlock_ = new QWidget(this);
    keyBlock_->setObjectName(QStringLiteral("keyBlock"));
    auto* keyColumn = new QVBoxLayout(keyBlock_);
    keyColumn->setContentsMargins(0, 0, 0, 0);
    keyColumn->setSpacing(6);
    keyField_ = new QLineEdit(keyBlock_);
    keyField_->setObjectName(QStringLiteral("publishReviewKey"));
    keyField_->setEchoMode(QLineEdit::Password);
    keyField_->setPlaceholderText(QStringLiteral("Paste your publishing key"));
    keyField_->setAccessibleName(QStringLiteral("Publishing Key"));
    keyColumn->addWidget(keyField_);
    keyIssue_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), TextStyle::body,
                                orangeColour(), keyBlock_);
    keyIssue_->setObjectName(QStringLiteral("keyIssue"));
    keyIssue_->setWordWrap(true);
    keyColumn->addWidget(keyIssue_);
    stack->addWidget(keyBlock_);
    // textEdited reports typing and pasting but not setText, so the text that refresh writes into
    // the field is not sent back to the state as an edit.
    connect(keyField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.setEnteredKey(text); });
    connect(keyField_, &QLineEdit::returnPressed, this, [this] { state_.primaryAction(); });

    auto* buttons = new QHBoxLayout;
    activity_ = new BusyIndicator(16, this);
    activity_->setObjectName(QStringLiteral("keyActivity"));
    activity_->setAccessibleName(QStringLiteral("Checking publishing key"));
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    publish_ = new QPushButton(this);
    publish_->setObjectName(QStringLiteral("publishButton"));
    makeProminent(publish_);
    // Escape closes. Return publishes from the key field only: the sheet has no default button, so that a
    // Return meant for a segment or a report row never sends reports to the public catalogue.
    close_->setAutoDefault(false);
    publish_->setAutoDefault(false);
    buttons->addWidget(activity_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addWidget(publish_);
    stack->addLayout(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(publish_, &QPushButton::clicked, this, [this] { state_.primaryAction(); });

    // Connected last and followed by one direct call, because the signal reports only later
    // changes and the sheet needs its initial contents.
    connect(&state_, &PublishingReviewState::changed, this, &PublishingReview::refresh);
    refresh();
}

void PublishingReview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    state_.loadSavedKey();
}

// Close and Escape both arrive here through reject. The state hears of the closing before QDialog
// hides the sheet and emits finished, so whoever handles that signal finds the state already
// informed.
void PublishingReview::done(int result) {
    state_.sheetClosed();
    QDialog::done(result);
}

// Runs after every change of the state, including each edit of the key, so each step must be
// harmless when nothing it shows has changed.
void PublishingReview::refresh() {
    readySegment_->setText(QStringLiteral("Ready · %1").arg(state_.ready().size()));
    incompleteSegment_->setText(
        QStringLiteral("Missing Measurements · %1").arg(state_.incompleteReports().size()));
    // An exclusive group ignores unchecking its checked button, so on a switch it is the call with
    // true that moves the mark. Both calls are needed to cover both directions.
    readySegment_->setChecked(!state_.showsIncomplete());
    incompleteSegment_->setChecked(state_.showsIncomplete());
    fillList();

    const qsizetype localOnly = state_.localOnlyCount();
    const qsizetype published = state_.alreadyPublishedCount();
    localOnly_->setText(QStringLiteral("%1 local only").arg(localOnly));
    published_->setText(QStringLiteral("%1 already published").arg(published));
    // A count of zero is hidden rather than shown. With 0 local only and 3 published, just "3
    // already published" appears; with both at zero the whole row gives up its space.
    localOnly_->setVisible(localOnly > 0);
    published_->setVisible(published > 0);
    counts_->setVisible(localOnly > 0 || published > 0);

    keyBlock_->setVisible(state_.showsKeyField());
    // Writing only a differing text matters while the user types: setText would move the cursor to
    // the end and drop the selection and the undo history.
    if (keyField_->text() != state_.enteredKey())
        keyField_->setText(state_.enteredKey());
    setFieldEnabled(*keyField_, !state_.connecting());
    keyIssue_->setText(state_.keyIssue().value_or(QString()));
    keyIssue_->setVisible(state_.keyIssue().has_value());

    activity_->setVisible(state_.showsActivity());
    // "&" would mark a mnemonic.
    publish_->setText(QString(state_.primaryActionTitle()).replace(u'&', QStringLiteral("&&")));
    publish_->setEnabled(state_.canPublish());
    // Applied on each refresh, so the sheet follows the height the state asks for while the user
    // cannot resize it.
    setFixedSize(sheetWidth, state_.sheetHeight());
}

void PublishingReview::fillList() {
    const bool incomplete = state_.showsIncomplete();
    const QList<TonwickReport> shown = incomplete ? state_.incompleteReports() : state_.ready();
    // Skips the rebuild when neither the chosen list nor its reports changed, so typing a key does
    // not cost the rows their focus. listFilled_ lets the first call through even if the list is
    // empty, since the empty-list text must still be set.
    if (listFilled_ && incomplete == listedIncomplete_ && shown == listed_)
        return;
    listFilled_ = true;
    listedIncomplete_ = incomplete;
    listed_ = shown;
    // takeAt hands over the layout item but not its widget, which remains a child of listFrame_,
    // so the two are disposed of separately. The row is hidden at once because deleteLater leaves
    // it alive until the event loop runs; deferring is needed since the change may come from that
    // row's own clicked signal. emptyList_ is spared for reuse.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != emptyList_) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    emptyList_->setText(incomplete ? QStringLiteral("No reports are missing measurements.")
                                   : QStringLiteral("No reports are ready to publish."));
    emptyList_->setVisible(shown.isEmpty());
    if (shown.isEmpty()) {
        // The stretch lets the centred text fill the frame, and returning here keeps the trailing
        // stretch from claiming part of that height.
        rows_->addWidget(emptyList_, 1);
        return;
    }
    for (qsizetype index = 0; index < shown.size(); ++index) {
        // Lines go between rows only: three reports get two lines, one report gets none.
        if (index > 0) {
            auto* line = new QFrame(listFrame_);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60);"));
            rows_->addWidget(line);
        }
        const TonwickReport& report = shown[index];
        if (incomplete) {
            auto* row = new IncompleteRow(report, listFrame_);
            // The lambda captures its own copy of the report, because the reference points into
            // shown, which ends with this call, long before a click.
            connect(row, &QAbstractButton::clicked, this, [this, report] { state_.openReport(report); });
            rows_->addWidget(row);
        } else {
            rows_->addWidget(readyRow(report, listFrame_));
        }
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    rows_->addStretch(1);
}

} // namespace tonwick
