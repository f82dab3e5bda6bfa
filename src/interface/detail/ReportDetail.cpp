/*
 * Builds the scrolling page of one report, which it looks up in the model by its ID. Model signals
 * arrive in modelChanged, which compares the report and the busy state with drawn_, the state last
 * put on screen, and then returns, empties the page or calls draw. A draw throws the sections away
 * and builds them anew; only the spectrum view and the actions menu are kept, the one given new
 * data and the other refilled. What the user chooses goes out through the callbacks in actions_,
 * apart from opening the public report and showing the file, which are done here.
 */
#include "interface/detail/ReportDetail.h"

#include "interface/FileManagerReveal.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/DisclosureGroup.h"
#include "interface/common/Icons.h"
#include "interface/detail/AnalysisDateText.h"
#include "interface/detail/ReportMetric.h"
#include "interface/detail/SpectrumChart.h"
#include "interface/detail/SpectrumView.h"
#include "library/TonwickModel.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "publishing/CatalogueAddress.h"
#include "reports/MeasurementFormat.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tonwick {
namespace {

// The content stops growing here: in a page 1000 wide it takes 850 and the remaining 150 stay
// empty beside it.
constexpr int maximumPageWidth = 850;

// Existence is enough for showing the file in the file manager; analysing it again asks for
// fileReadable instead.
bool fileExists(const QUrl& file) {
    return pathExists(localPathBytes(file));
}

// Stricter than fileExists: a file that is there but may not be read gives false, and the card
// then offers to locate the original instead of analysing again.
bool fileReadable(const QUrl& file) {
    return pathIsReadable(localPathBytes(file));
}

// The missing-measurements card's background: the same quiet fill as a measurement card.
class CardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The colour is taken from the palette at each paint, so the card follows a palette change
    // without a redraw of the page.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(shape, cardFillColour(palette()));
    }
};

// The button has no parent until a layout takes it. The fixed size policy keeps it at its natural
// size instead of stretching across the card.
QPushButton* borderedButton(const QString& symbol, const QString& title) {
    auto* button = new QPushButton(icon(symbol), title);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Both parts are escaped because the label reads rich text, where a "<" or "&" in a translation
// would count as markup. Nothing is put between the bold lead and the rest, so the rest has to
// bring its own leading space.
QLabel* paragraph(const QString& lead, const QString& rest, const QColor& colour) {
    auto* label = new QLabel(QStringLiteral("<b>%1</b>%2").arg(lead.toHtmlEscaped(), rest.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(textFont(TextStyle::callout));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// The model is held by reference and has to outlive the view. The page and the section layout
// start without a parent and get their owners through setWidget and setLayout; the menu belongs to
// the view itself, so it survives the header that shows it. The closing call of modelChanged fills
// the page without waiting for a signal.
ReportDetail::ReportDetail(TonwickModel& model, QString reportID, Actions actions, QWidget* parent)
    : QScrollArea(parent)
    , model_(model)
    , reportID_(std::move(reportID))
    , actions_(std::move(actions))
    , page_(new QWidget)
    , sections_(new QVBoxLayout)
    , menu_(new QMenu(tr("Report Actions"), this)) {
    // The page follows the width of the viewport, so wrapping texts reflow with the window; this
    // matters because the horizontal scroll bar is never shown.
    setWidgetResizable(true);
    menu_->setObjectName(QStringLiteral("actionsMenu"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* row = new QHBoxLayout(page_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page_);
    content->setMaximumWidth(maximumPageWidth);
    sections_->setParent(nullptr);
    content->setLayout(sections_);
    sections_->setContentsMargins(22, 22, 22, 22);
    sections_->setSpacing(22);
    // The content takes the width first, up to its maximum; only what is left beyond that goes to
    // the empty stretch after it.
    row->addWidget(content, 1);
    row->addStretch(0);
    setWidget(page_);

    // The three signals share one slot, which asks the model for its current state itself, so
    // neither their order nor a repeated signal matters.
    connect(&model_, &TonwickModel::reportsChanged, this, &ReportDetail::modelChanged);
    connect(&model_, &TonwickModel::progressChanged, this, &ReportDetail::modelChanged);
    connect(&model_, &TonwickModel::loadingChanged, this, &ReportDetail::modelChanged);
    // The file manager's existence test is made again whenever the menu opens.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // Without a drawn report the menu was already emptied by modelChanged and stays that way.
        if (drawn_)
            fillMenu(drawn_->report, !drawn_->report.isComplete(), drawn_->busy);
    });
    modelChanged();
}

// Forgetting the drawn state defeats the comparison in modelChanged, so the page is rebuilt even
// for an equal report. That picks up what the comparison cannot see, such as an original file that
// has become readable or has vanished on disk.
void ReportDetail::refresh() {
    drawn_.reset();
    modelChanged();
}

// A report that is no longer in the model leaves an empty page and an empty menu, and drawn_ is
// reset so that the same report is drawn again if it returns. The spectrum needs its own call
// there because clearSections spares it.
void ReportDetail::modelChanged() {
    const qsizetype index = model_.reports().indexOf(reportID_);
    const bool busy = model_.isBusy();
    if (index < 0) {
        drawn_.reset();
        clearSections();
        dropSpectrum();
        clearMenu();
        return;
    }
    const TonwickReport& found = model_.reports()[index];
    // The busy state counts as well, since it decides whether the buttons that start work are
    // enabled.
    if (drawn_ && drawn_->report == found && drawn_->busy == busy)
        return;
    // Recorded before drawing, so a signal that arrives during the draw finds the state already
    // noted and does not start a second one.
    drawn_ = Drawn{found, busy};
    draw(found, busy);
}

// A redraw may come from a signal of a button on the page itself (a click that starts work makes the
// model busy), so the old widgets are detached now and deleted once control is back in the event loop.
void ReportDetail::clearSections() {
    // takeAt hands over the layout item but not the widget in it, so the two are deleted
    // separately. The closing stretch is an item without a widget.
    while (QLayoutItem* item = sections_->takeAt(0)) {
        // The spectrum view loses its place in the layout but stays a child of the page; the
        // caller must then either add it again or call dropSpectrum.
        if (QWidget* widget = item->widget(); widget && widget != spectrum_) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// Rebuilds the page from top to bottom, the order of the addWidget calls being the order on
// screen. The report is only borrowed for the call, so the handlers connected on the way copy what
// they need from it.
void ReportDetail::draw(const TonwickReport& report, bool busy) {
    // Keeps the half-built page from being painted. Updates are switched on again in the last
    // line, so a return added in between would leave the view frozen.
    setUpdatesEnabled(false);
    clearSections();
    const QStringList missing = report.missingMeasurements();

    sections_->addWidget(makeHeader(report, busy));
    if (!missing.isEmpty())
        sections_->addWidget(makeMissingMeasurementsCard(report, missing, busy));
    sections_->addWidget(makeMeasurements(report));

    const auto& spectrum = report.measurement.spectrum;
    // A spectrum without levels, or with an upper frequency that leaves the chart no range, is
    // treated like a missing one and gives the note instead.
    if (spectrum && !spectrum->decibels.empty() && SpectrumChart::hasFrequencyRange(spectrum->nyquist)) {
        // A view left from the previous draw gets the new values and goes back into the layout; a
        // new one is built only when there is none.
        if (spectrum_)
            spectrum_->setSpectrum(*spectrum, report.measurement.assessedCutoff,
                                   report.measurement.decodedDSD);
        else
            spectrum_ =
                new SpectrumView(*spectrum, report.measurement.assessedCutoff, report.measurement.decodedDSD);
        sections_->addWidget(spectrum_);
    } else {
        // Needed because clearSections left the old view on the page, where it would remain
        // without a place in the layout.
        dropSpectrum();
        auto* none = new SymbolLabel(QStringLiteral("waveform.slash"),
                                     tr("No frequency spectrum is available for this track."),
                                     TextStyle::body, secondaryColour(palette()));
        none->setObjectName(QStringLiteral("noSpectrum"));
        sections_->addWidget(none);
    }

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    sections_->addWidget(divider);

    // Empty in two cases, when the report has no date and when the date cannot be shown as text;
    // either way the whole row is left out.
    const std::optional<QString> analyzedText =
        report.measurement.measuredAt ? analysisDateText(*report.measurement.measuredAt) : std::nullopt;
    if (analyzedText) {
        auto* analyzed = new QWidget;
        analyzed->setObjectName(QStringLiteral("analyzed"));
        auto* row = new QHBoxLayout(analyzed);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(makeLabel(tr("Analyzed"), TextStyle::body));
        row->addWidget(makeLabel(*analyzedText, TextStyle::body, secondaryColour(palette()), true));
        row->addStretch(1);
        sections_->addWidget(analyzed);
    }
    // Takes up the spare height of a short page, so the sections stay together at the top.
    sections_->addStretch(1);
    setUpdatesEnabled(true);
}

// Besides building the title block this refills the shared actions menu, so each draw brings the
// menu up to date too. The returned widget has no owner until draw adds it to the sections.
QWidget* ReportDetail::makeHeader(const TonwickReport& report, bool busy) {
    auto* header = new QWidget;
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* top = new QHBoxLayout;
    const bool cd = report.source == PublishedInspection::Source::cd;
    auto* badge = new SymbolLabel(cd ? QStringLiteral("opticaldisc") : QStringLiteral("waveform"),
                                  cd ? tr("Audio CD") : tr("Audio File"), TextStyle::subheadline,
                                  secondaryColour(palette()));
    badge->setObjectName(QStringLiteral("sourceBadge"));
    top->addWidget(badge, 0, Qt::AlignTop);
    top->addStretch(1);
    if (report.publicID) {
        auto* link = new QToolButton;
        link->setObjectName(QStringLiteral("publicReportLink"));
        link->setText(tr("Open Public Report"));
        link->setIcon(icon(QStringLiteral("globe")));
        link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        link->setAutoRaise(true);
        link->setToolTip(tr("Open this track on Tonwick"));
        link->setCursor(Qt::PointingHandCursor);
        const QUrl url = publicReportURL(*report.publicID);
        link->setProperty("url", url);
        // The address is captured by value and the link is the context object, so the handler
        // depends on neither the report nor the view and ends with the button.
        connect(link, &QToolButton::clicked, link, [url] { QDesktopServices::openUrl(url); });
        top->addWidget(link, 0, Qt::AlignTop);
    }
    auto* actions = new QToolButton;
    actions->setObjectName(QStringLiteral("reportActions"));
    actions->setIcon(icon(QStringLiteral("ellipsis.circle")));
    actions->setAccessibleName(tr("Report Actions"));
    actions->setToolTip(tr("Report Actions"));
    actions->setAutoRaise(true);
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // The button does not take ownership of the menu, so deleting the header at the next draw
    // leaves the menu intact for the next button.
    actions->setMenu(menu_);
    top->addWidget(actions, 0, Qt::AlignTop);
    stack->addLayout(top);
    fillMenu(report, !report.missingMeasurements().isEmpty(), busy);

    QLabel* title = makeLabel(report.metadata.title, TextStyle::largeTitle, std::nullopt, true);
    title->setObjectName(QStringLiteral("title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    stack->addWidget(title);

    // Empty names are skipped before joining, so an artist without an album stands alone with no
    // stray separator, and with both empty there is no line at all.
    QStringList credits;
    for (const QString& text : {report.metadata.artist, report.metadata.album})
        if (!text.isEmpty())
            credits << text;
    if (!credits.isEmpty()) {
        QLabel* line = makeLabel(credits.join(QStringLiteral(" · ")), TextStyle::title3,
                                 secondaryColour(palette()), true);
        line->setObjectName(QStringLiteral("credits"));
        line->setWordWrap(true);
        stack->addWidget(line);
    }

    QLabel* format =
        makeLabel(report.formatSummary(), TextStyle::subheadline, secondaryColour(palette()), true);
    format->setObjectName(QStringLiteral("format"));
    stack->addWidget(format);

    if (report.isPrivate) {
        auto* local = new SymbolLabel(QStringLiteral("lock"), tr("Local only · Test folder"),
                                      TextStyle::caption, secondaryColour(palette()));
        local->setObjectName(QStringLiteral("private"));
        stack->addWidget(local, 0, Qt::AlignLeft);
    }
    return header;
}

// The loop runs over a copy of the action list, so removing entries is fine. Deletion waits for
// the event loop because a chosen entry may start work that redraws the page, and so clears the
// menu, while that entry is still emitting its signal.
void ReportDetail::clearMenu() {
    for (QAction* action : menu_->actions()) {
        menu_->removeAction(action);
        action->deleteLater();
    }
}

// Does nothing without a view. Clearing the pointer makes the next draw with a spectrum build a
// new one.
void ReportDetail::dropSpectrum() {
    if (!spectrum_)
        return;
    spectrum_->setParent(nullptr);
    spectrum_->deleteLater();
    spectrum_ = nullptr;
}

// Starts from an empty menu each time, so calling it repeatedly adds no duplicates. Editing and
// removing are offered for every report; the two file entries depend on the report and on the
// disk.
void ReportDetail::fillMenu(const TonwickReport& report, bool missing, bool busy) {
    clearMenu();
    // A callback may be unset; its entry is then still shown but does nothing. The same holds for
    // the other callbacks here and on the card.
    connect(menu_->addAction(tr("Edit Track Details…")), &QAction::triggered, this, [this] {
        if (actions_.editing)
            actions_.editing();
    });
    if (report.originalFile && fileExists(*report.originalFile)) {
        const QUrl file = *report.originalFile;
        // The file is copied because the report can be replaced while the menu exists. The guarded
        // pointer lets a failure reported after the model is gone pass without effect.
        connect(menu_->addAction(tr("Show Audio File in File Manager")), &QAction::triggered, this,
                [file, model = QPointer<TonwickModel>(&model_)] {
                    revealInFileManager(file, [model] {
                        if (model)
                            model->setIssue(tr("The audio file couldn’t be shown in File Manager."));
                    });
                });
    }
    // Only a report made from a local file and still lacking measurements has a use for the
    // original; while the model is busy the entry stays visible but disabled.
    if (report.source == PublishedInspection::Source::local && missing) {
        QAction* locate = menu_->addAction(tr("Locate Original File…"));
        locate->setEnabled(!busy);
        connect(locate, &QAction::triggered, this, [this] {
            if (actions_.locating)
                actions_.locating();
        });
    }
    menu_->addSeparator();
    QAction* remove = menu_->addAction(tr("Remove Local Report…"));
    connect(remove, &QAction::triggered, this, [this] {
        if (actions_.removing)
            actions_.removing();
    });
}

// Offers one way to complete the report: a CD report gets only a hint to insert the disc, a
// readable original gets the button to analyse again, and a file that is unset, gone or unreadable
// gets a hint with the button to locate it.
QWidget* ReportDetail::makeMissingMeasurementsCard(const TonwickReport& report, const QStringList& missing,
                                                   bool busy) {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("missingMeasurements"));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(7);
    auto* heading =
        new SymbolLabel(QStringLiteral("info.circle"), tr("Missing Measurements"), TextStyle::headline);
    stack->addWidget(heading, 0, Qt::AlignLeft);
    QLabel* names =
        makeLabel(missing.join(QStringLiteral(" · ")), TextStyle::callout, secondaryColour(palette()));
    names->setObjectName(QStringLiteral("missingNames"));
    names->setWordWrap(true);
    stack->addWidget(names);

    // Tested before the file, so a CD report never shows a file button, even if it names an
    // original file.
    if (report.source == PublishedInspection::Source::cd) {
        QLabel* hint = makeLabel(tr("Insert the original disc and choose Analyze Audio CD."),
                                 TextStyle::callout, secondaryColour(palette()));
        hint->setObjectName(QStringLiteral("missingHint"));
        stack->addWidget(hint);
    } else if (report.originalFile && fileReadable(*report.originalFile)) {
        QPushButton* again = borderedButton(QStringLiteral("arrow.clockwise"), tr("Analyze Again"));
        again->setObjectName(QStringLiteral("analyzeAgain"));
        // The button need not watch the model: a change of the busy state redraws the page and
        // builds it anew.
        again->setEnabled(!busy);
        connect(again, &QPushButton::clicked, this, [this] {
            if (actions_.reanalyzing)
                actions_.reanalyzing();
        });
        stack->addWidget(again, 0, Qt::AlignLeft);
    } else {
        QLabel* hint = makeLabel(tr("Choose the original audio file to complete this report."),
                                 TextStyle::callout, secondaryColour(palette()));
        hint->setObjectName(QStringLiteral("missingHint"));
        stack->addWidget(hint);
        QPushButton* locate = borderedButton(QStringLiteral("folder"), tr("Locate Original File…"));
        locate->setObjectName(QStringLiteral("locateOriginal"));
        locate->setEnabled(!busy);
        connect(locate, &QPushButton::clicked, this, [this] {
            if (actions_.locating)
                actions_.locating();
        });
        stack->addWidget(locate, 0, Qt::AlignLeft);
    }
    return card;
}

// The order is the order of the cards, three to a row. Absent values are passed on as empty
// optionals for formatMeasurement to turn into text; only the DR value is put together here.
std::array<ReportMetric, 6> reportMetrics(const TonwickReport& report) {
    const AudioAuthenticity& measurement = report.measurement;
    const auto& dynamics = measurement.trackDynamics;
    const std::optional<double> psr = dynamics ? dynamics->minimumPSR : std::nullopt;
    // A score of 12 reads "DR12" and carries its unit in the value, so its card gets none; without
    // dynamics or without a score a dash is shown.
    const QString dr = dynamics && dynamics->classicDR
                           ? QStringLiteral("DR") + QString::number(*dynamics->classicDR)
                           : QStringLiteral("—");
    return {{
        {QObject::tr("Dynamics"),
         formatMeasurement(measurement.measurementSummary().plr),
         QStringLiteral("dB PLR"),
         {}},
        {QObject::tr("Minimum PSR"), formatMeasurement(psr), QStringLiteral("dB"), {}},
        {QObject::tr("Classic DR"), dr, {}, {}},
        {QObject::tr("Integrated Loudness"),
         formatMeasurement(measurement.integratedLoudness),
         QStringLiteral("LUFS"),
         {}},
        {QObject::tr("Loudness Range"),
         formatMeasurement(measurement.loudnessRange),
         QStringLiteral("LU"),
         {}},
        {QObject::tr("True Peak"), formatMeasurement(measurement.truePeak), QStringLiteral("dBTP"), {}},
    }};
}

// Puts the six cards above a collapsible explanation of three of them. Both are rebuilt with each
// draw, so whatever the user has opened must be remembered outside these widgets.
QWidget* ReportDetail::makeMeasurements(const TonwickReport& report) {
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    const auto metrics = reportMetrics(report);
    // Fills the grid row by row: index 4, the loudness range, lands in row 4 / 3 = 1 and column 4
    // % 3 = 1, the middle of the second row.
    for (int i = 0; i < static_cast<int>(metrics.size()); ++i)
        grid->addWidget(new ReportMetricCard(metrics[static_cast<std::size_t>(i)]), i / 3, i % 3);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    stack->addLayout(grid);

    auto* explanation = new QWidget;
    auto* paragraphs = new QVBoxLayout(explanation);
    paragraphs->setContentsMargins(0, 6, 0, 0);
    paragraphs->setSpacing(8);
    const QColor secondary = secondaryColour(palette());
    paragraphs->addWidget(paragraph(
        tr("PLR"), tr(" measures the gap between the track’s highest true peak and its overall loudness."),
        secondary));
    paragraphs->addWidget(
        paragraph(tr("Minimum PSR"),
                  tr(" is the smallest gap between peak and loudness in a three-second window. A "
                     "low value can point to a particularly dense passage."),
                  secondary));
    paragraphs->addWidget(
        paragraph(tr("Classic DR"),
                  tr(" compares one of the highest peaks with the level of the loudest fifth of the "
                     "track. A higher score means peaks stand farther above that level."),
                  secondary));
    auto* disclosure = new DisclosureGroup(tr("How to read these measurements"), explanation);
    disclosure->setObjectName(QStringLiteral("measurementsExplanation"));
    // The new group starts collapsed, so the state kept from the previous one is restored here;
    // otherwise a redraw, for example when work starts, would close the text while it is being
    // read. The connection below records each later toggle.
    disclosure->setExpanded(measurementsExpanded_);
    connect(disclosure->toggle(), &QToolButton::toggled, this,
            [this](bool expanded) { measurementsExpanded_ = expanded; });
    stack->addWidget(disclosure);
    return block;
}

} // namespace tonwick
