/*
 * Builds the sheet's controls once and afterwards redraws them from DiscChooserState. User input
 * goes to the state, its changed signal comes back to refresh(), and refresh() picks the
 * searching, empty or disc panel and fills the last of these. The update methods compare what a
 * control shows with what it should show and rebuild it only on a difference. Both pickers report
 * through activated, which Qt emits for a user's choice and not for a change made in code, so
 * refilling them does not feed back into the state. The first show starts the listing of discs,
 * and closing the sheet stops a running lookup.
 */
#include "interface/cd/DiscChooser.h"

#include "interface/common/BusyIndicator.h"
#include "interface/common/ContentUnavailableView.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/ElidingComboBox.h"
#include "interface/common/Icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tonwick {
namespace {

constexpr int sheetWidth = 470;

// A bordered track list: at least 175 high, 215 when the sheet can give it that.
class TrackList final : public QTreeWidget {
public:
    explicit TrackList(QWidget* parent)
        : QTreeWidget(parent) {
        setMinimumHeight(175);
    }
    QSize sizeHint() const override { return {QTreeWidget::sizeHint().width(), 215}; }
};

// A label in front of a picker that fills the rest of the row.
QWidget* pickerRow(const QString& label, QComboBox* picker, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, row);
    title->setBuddy(picker);
    layout->addWidget(title);
    // Adding the picker to this layout also makes the row its parent, so hiding the returned row
    // hides label and picker together, as the edition row needs.
    layout->addWidget(picker, 1);
    picker->setAccessibleName(label);
    return row;
}

} // namespace

// Fractions are cut off, not rounded: 225.9 gives "3:45" and 3725 gives "62:05". Negative,
// infinite and NaN lengths give "0:00"; they are sorted out before the cast because converting a
// value that does not fit an integer is undefined.
QString DiscChooser::durationText(double seconds) {
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    return QString::number(whole / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
}

DiscChooser::DiscChooser(DiscChooserState::Analyze analyze, DiscChooserServices services, QWidget* parent)
    : QDialog(parent)
    , state_(std::move(analyze), std::move(services)) {
    setWindowTitle(QStringLiteral("Analyze Audio CD"));
    setWindowModality(Qt::WindowModal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The sheet's height follows its content.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    content_ = new QWidget(this);
    QWidget* content = content_;
    // With the width pinned here, the layout's fixed-size constraint can change only the height of
    // the sheet.
    content->setFixedWidth(sheetWidth);
    outer->addWidget(content);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);

    auto* header = new QWidget(content);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(7);
    QLabel* title =
        makeLabel(QStringLiteral("Analyze Audio CD"), TextStyle::title2, std::nullopt, false, header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Measured on the bold font, so the symbol is as high as the title's line beside it.
    const int side = QFontMetrics(bold).height();
    auto* symbol = new QLabel(header);
    symbol->setPixmap(icon(QStringLiteral("opticaldisc")).pixmap(QSize(side, side), devicePixelRatioF()));
    headerRow->addWidget(symbol);
    headerRow->addWidget(title, 1);
    header->setAccessibleName(title->text());
    stack->addWidget(header);

    searching_ = makeSearchingPanel();
    stack->addWidget(searching_);
    empty_ =
        new ContentUnavailableView(QStringLiteral("No Audio CD Found"), QStringLiteral("opticaldisc"),
                                   QStringLiteral("Insert an audio CD in a connected drive and let Linux "
                                                  "mount it."),
                                   content);
    empty_->setMinimumHeight(165);
    empty_->setObjectName(QStringLiteral("noDisc"));
    // A child of the empty panel, so a mount failure is seen only while no disc is shown, whatever
    // refresh() sets for the label itself.
    mountFailure_ = makeLabel({}, TextStyle::callout, secondaryColour(palette()), false, empty_);
    mountFailure_->setObjectName(QStringLiteral("mountFailure"));
    empty_->addAction(mountFailure_);
    stack->addWidget(empty_);
    // Has to come before the loop over the buttons below, since it creates lookUp_, which that
    // loop touches.
    discPanel_ = makeDiscPanel();
    stack->addWidget(discPanel_);

    auto* buttons = new QHBoxLayout;
    refresh_ = new QPushButton(QStringLiteral("Refresh"), content);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), content);
    analyze_ = new QPushButton(QStringLiteral("Analyze Disc"), content);
    buttons->addWidget(refresh_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(analyze_);
    stack->addLayout(buttons);
    // Return presses "Analyze Disc" only, whichever control has the focus; Escape rejects the sheet.
    for (QPushButton* button : {refresh_, cancel_, analyze_, lookUp_})
        button->setAutoDefault(false);
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    analyze_->setObjectName(QStringLiteral("analyzeButton"));
    analyze_->setDefault(true);
    // Qt calls slots in the order they were connected: one click first asks for the failed mounts
    // to be tried again and then starts a new listing. Swapped, the listing would be started
    // before the retry was asked for.
    connect(refresh_, &QPushButton::clicked, &state_, &DiscChooserState::retryMounts);
    connect(refresh_, &QPushButton::clicked, &state_, &DiscChooserState::startRefresh);
    // QDialog::reject() ends in done(), so Cancel and Escape both stop a running lookup.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(analyze_, &QPushButton::clicked, &state_, &DiscChooserState::analyzeSelection);

    connect(&state_, &DiscChooserState::changed, this, &DiscChooser::refresh);
    // Gives the sheet its first look without waiting for a signal. It touches the widgets of all
    // panels and the buttons, so it must stay after their creation.
    refresh();
}

QWidget* DiscChooser::makeSearchingPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("searching"));
    panel->setMinimumHeight(125);
    auto* column = new QVBoxLayout(panel);
    column->addStretch(1);
    auto* spinner = new BusyIndicator(20, panel);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* label = makeLabel(QStringLiteral("Looking for audio CDs…"), TextStyle::body,
                              secondaryColour(palette()), false, panel);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    spinner->setAccessibleName(label->text());
    return panel;
}

QWidget* DiscChooser::makeDiscPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("disc"));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);

    discPicker_ = new ElidingComboBox(panel);
    discPicker_->setObjectName(QStringLiteral("discPicker"));
    rows->addWidget(pickerRow(QStringLiteral("Disc"), discPicker_, panel));
    // Each item carries its disc's volume, so the state is told which disc was chosen and not
    // which position it had in the list.
    connect(discPicker_, &QComboBox::activated, this,
            [this](int index) { state_.setSelectedDisc(discPicker_->itemData(index).toUrl()); });

    tracks_ = new TrackList(panel);
    tracks_->setColumnCount(3);
    tracks_->setHeaderHidden(true);
    tracks_->setRootIsDecorated(false);
    tracks_->setAlternatingRowColors(false);
    tracks_->setUniformRowHeights(true);
    // The list only displays; every track of the disc belongs to the choice, so there is nothing
    // to select.
    tracks_->setSelectionMode(QAbstractItemView::NoSelection);
    tracks_->setFrameShape(QFrame::StyledPanel);
    // The title column in the middle takes the width that number and duration leave over.
    // Stretching the last section as well would pull the durations away from their own width.
    tracks_->header()->setStretchLastSection(false);
    tracks_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tracks_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    tracks_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    tracks_->setAccessibleName(QStringLiteral("Tracks"));
    tracks_->setObjectName(QStringLiteral("tracks"));
    rows->addWidget(tracks_);

    auto* lookupRow = new QHBoxLayout;
    lookUp_ = new QPushButton(QStringLiteral("Look Up CD Details…"), panel);
    lookupIndicator_ = new BusyIndicator(14, panel);
    trackCount_ = makeLabel({}, TextStyle::body, secondaryColour(palette()), false, panel);
    lookUp_->setObjectName(QStringLiteral("lookUpButton"));
    lookupIndicator_->setObjectName(QStringLiteral("lookupIndicator"));
    trackCount_->setObjectName(QStringLiteral("trackCount"));
    lookupRow->addWidget(lookUp_);
    lookupRow->addWidget(lookupIndicator_);
    lookupRow->addStretch(1);
    lookupRow->addWidget(trackCount_);
    rows->addLayout(lookupRow);
    // The source is read at the moment of the click, and nothing happens when the selected disc is
    // no longer listed.
    connect(lookUp_, &QPushButton::clicked, this, [this] {
        if (const std::optional<InspectorDiscSource> source = state_.selectedSource())
            state_.lookUpDetails(*source);
    });

    editionPicker_ = new ElidingComboBox(panel);
    editionRow_ = pickerRow(QStringLiteral("Edition"), editionPicker_, panel);
    editionPicker_->setObjectName(QStringLiteral("editionPicker"));
    editionRow_->setObjectName(QStringLiteral("editionRow"));
    rows->addWidget(editionRow_);
    // The first item, "Use disc titles", has no data, and its invalid variant becomes "no
    // edition". The other items carry their index in the state's list of editions.
    connect(editionPicker_, &QComboBox::activated, this, [this](int index) {
        const QVariant tag = editionPicker_->itemData(index);
        state_.setSelectedEdition(tag.isValid() ? std::optional<qsizetype>(tag.value<qsizetype>())
                                                : std::nullopt);
    });

    status_ = makeLabel({}, TextStyle::callout, secondaryColour(palette()), false, panel);
    // The sheet has a fixed width, so a long message has to wrap and make the sheet higher.
    status_->setWordWrap(true);
    status_->setObjectName(QStringLiteral("status"));
    rows->addWidget(status_);
    unreadable_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle"),
                                  QStringLiteral("Only readable audio tracks will be analyzed."),
                                  TextStyle::callout, orangeColour(), panel);
    unreadable_->setObjectName(QStringLiteral("unreadableWarning"));
    rows->addWidget(unreadable_);
    return panel;
}

// Shows one panel at a time: searching while a listing runs, otherwise the disc panel when the
// selected disc is listed, otherwise the empty panel. During a listing the disc panel is hidden
// and keeps its old content; the changed signal at the end of the listing brings it up to date.
void DiscChooser::refresh() {
    const std::optional<InspectorDiscSource> disc = state_.selectedSource();
    const bool refreshing = state_.refreshing();
    searching_->setVisible(refreshing);
    empty_->setVisible(!refreshing && !disc);
    // One line, shortened in the middle: the reason's start names the step, its end the cause.
    const QString failure = state_.mountFailure();
    // The room is the sheet's width less the margin of 22 on both sides: 470 - 44 = 426. The
    // tooltip keeps the whole text.
    mountFailure_->setText(
        mountFailure_->fontMetrics().elidedText(failure, Qt::ElideMiddle, sheetWidth - 2 * 22));
    mountFailure_->setToolTip(failure);
    mountFailure_->setVisible(!failure.isEmpty());
    discPanel_->setVisible(!refreshing && disc);
    refresh_->setEnabled(state_.canRefresh());
    analyze_->setEnabled(state_.canAnalyze());
    // The same condition that shows the disc panel, and it also guards the dereference of disc.
    if (!refreshing && disc)
        updateDiscContent(*disc);
    // The sheet takes its new height at once rather than on a later turn of the event loop; the panels'
    // cached size hints go first, as rows inside them may have been shown or hidden.
    discPanel_->updateGeometry();
    content_->updateGeometry();
    layout()->activate();
}

// Needs a selected disc. The track titles depend on the chosen edition, so the list is updated
// here on every change of the state and not only when another disc is selected.
void DiscChooser::updateDiscContent(const InspectorDiscSource& disc) {
    updateDiscPicker();
    updateTracks(disc);
    lookUp_->setEnabled(state_.canLookUp());
    lookupIndicator_->setVisible(state_.lookupRunning());
    trackCount_->setText(QLocale().toString(disc.tracks.size()) + QStringLiteral(" tracks"));
    // Without editions the picker would hold nothing but "Use disc titles", so its whole row goes.
    editionRow_->setVisible(!state_.editions().empty());
    updateEditionPicker();
    status_->setText(state_.status());
    status_->setVisible(!state_.status().isEmpty());
    unreadable_->setVisible(!disc.allAudioTracksAvailable);
}

void DiscChooser::updateDiscPicker() {
    const QList<InspectorDiscSource>& discs = state_.discs();
    // The count is compared first, and the loop stops at the first difference, so an item is read
    // only when both lists have that position. The volume is compared as well as the title because
    // two discs can bear the same title.
    bool same = discPicker_->count() == discs.size();
    for (qsizetype index = 0; same && index < discs.size(); ++index)
        same = discPicker_->itemText(int(index)) == discs[index].title &&
               discPicker_->itemData(int(index)).toUrl() == discs[index].volume;
    if (!same) {
        discPicker_->clear();
        for (const InspectorDiscSource& listed : discs)
            discPicker_->addItem(listed.title, listed.volume);
    }
    // Runs even when the items were kept, since the state can change the selection by itself, for
    // example after an unmount. A volume that is not in the list gives index -1, which leaves the
    // picker without a current item.
    if (const std::optional<QUrl>& selected = state_.selectedDisc())
        discPicker_->setCurrentIndex(discPicker_->findData(*selected));
}

// The rows are first made as the texts to be shown, so one comparison covers a new disc, a new
// edition and a changed title. An unchanged list is left alone and keeps its scroll position; most
// changes of the state, such as a lookup starting, do not touch it.
void DiscChooser::updateTracks(const InspectorDiscSource& disc) {
    const QLocale locale;
    QList<QStringList> rows;
    for (const InspectorDiscSource::Track& track : disc.tracks)
        rows.append({locale.toString(track.number), state_.trackTitle(track), durationText(track.duration)});
    bool same = tracks_->topLevelItemCount() == rows.size();
    for (qsizetype index = 0; same && index < rows.size(); ++index) {
        const QTreeWidgetItem* item = tracks_->topLevelItem(int(index));
        same = item->text(0) == rows[index][0] && item->text(1) == rows[index][1] &&
               item->text(2) == rows[index][2];
    }
    if (same)
        return;
    tracks_->clear();
    const QColor secondary = secondaryColour(palette());
    for (const QStringList& row : rows) {
        // Constructing the item with the tree as parent appends it and gives the tree ownership;
        // clear() above deletes the items of the previous disc.
        auto* item = new QTreeWidgetItem(tracks_, row);
        item->setForeground(0, secondary);
        item->setForeground(2, secondary);
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void DiscChooser::updateEditionPicker() {
    const std::vector<AudioCDMetadata>& editions = state_.editions();
    QStringList labels{QStringLiteral("Use disc titles")};
    for (const AudioCDMetadata& edition : editions)
        labels.append(DiscChooserState::editionLabel(edition));
    // Comparing the labels is enough: an item's data always follows from its position, so equal
    // labels in equal order mean equal data.
    bool same = editionPicker_->count() == labels.size();
    for (qsizetype index = 0; same && index < labels.size(); ++index)
        same = editionPicker_->itemText(int(index)) == labels[index];
    if (!same) {
        editionPicker_->clear();
        editionPicker_->addItem(labels.front());
        // Item 0 stands for the disc's own titles, so edition 0 is item 1. The data is stored as
        // qsizetype, the type that the activated handler and findData() use to read it back.
        for (qsizetype index = 1; index < labels.size(); ++index)
            editionPicker_->addItem(labels[index], QVariant::fromValue(index - 1));
    }
    const std::optional<qsizetype>& selected = state_.selectedEdition();
    // Edition 1 is found at item 2, and no edition shows item 0.
    const int shown = selected ? editionPicker_->findData(QVariant::fromValue(*selected)) : 0;
    editionPicker_->setCurrentIndex(shown);
}

void DiscChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A sheet that is hidden and shown again keeps its list; only the first show starts a listing.
    if (!shownOnce_) {
        shownOnce_ = true;
        state_.startRefresh();
    }
}

// QDialog sends accept() and reject() through here, so this one override covers both ways of
// closing. The lookup is stopped before the base class announces the result to its listeners.
void DiscChooser::done(int result) {
    state_.cancelLookup();
    QDialog::done(result);
}

} // namespace tonwick
