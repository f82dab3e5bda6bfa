/*
 * Builds the album page in two steps: plain functions turn a ReportAlbum into display texts,
 * metrics and facts, and AlbumDetail::draw lays these out in a fresh widget tree. The constructor
 * draws once; setAlbum compares the new summary with the shown one and, where something visible
 * differs, replaces the whole page and puts the scroll position back. Values that are missing lead
 * to an absent optional, a dash or a row left out.
 */
#include "interface/detail/AlbumDetail.h"

#include "interface/common/DetailStyle.h"
#include "interface/common/Icons.h"
#include "interface/detail/AnalysisDateText.h"
#include "reports/MeasurementFormat.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tonwick {
namespace {

constexpr int maximumPageWidth = 850;

// Grouped by the current locale, so 1200 reads 1,200 in American English.
QString count(qint64 value) {
    return QLocale().toString(value);
}

// The note of a card when a measurement is missing from part of the tracks: with values for 9 of
// 12 tracks it gives "9 of 12 tracks", with 12 of 12 nothing.
std::optional<QString> coverage(const ReportAlbum::Measurements& measurement, const ReportAlbum& album) {
    if (measurement.count >= album.count)
        return std::nullopt;
    return count(measurement.count) + QStringLiteral(" of ") + count(album.count) + QStringLiteral(" tracks");
}

// Whether two summaries of an album would draw the same page.
bool drawsAlike(const ReportAlbum& a, const ReportAlbum& b) {
    // Covers what draw() reads from the album, and the id. A field newly shown on the page has to
    // be added here too, or setAlbum would skip the redraw when only that field changes.
    return a.id == b.id && a.title == b.title && a.artist == b.artist && a.count == b.count &&
           a.completeCount == b.completeCount && a.duration == b.duration &&
           a.recordingFormats == b.recordingFormats && a.years == b.years &&
           a.catalogNumbers == b.catalogNumbers && a.lastAnalyzed == b.lastAnalyzed && a.plr == b.plr &&
           a.psr == b.psr && a.dr == b.dr && a.loudness == b.loudness && a.loudnessRange == b.loudnessRange &&
           a.peak == b.peak;
}

} // namespace

QString albumDurationText(double seconds) {
    // Rounding comes before the split into units, so 3599.6 becomes 3600 and reads 1:00:00 rather
    // than 59:60. NaN and infinity count as 0.
    const qint64 total = std::isfinite(seconds) ? std::llround(seconds) : 0;
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const qint64 rest = total % 60;
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    // 3725 seconds give 1 hour, 2 minutes and 5 seconds: "1:02:05". Below an hour the minutes are
    // not padded, so 65 gives "1:05".
    if (total >= 3600)
        return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
               twoDigits(rest);
    return QString::number(minutes) + QLatin1Char(':') + twoDigits(rest);
}

QString albumSummaryText(const ReportAlbum& album) {
    QString text = album.count == 1 ? QStringLiteral("1 analyzed track")
                                    : count(album.count) + QStringLiteral(" analyzed tracks");
    if (album.duration > 0)
        text += QStringLiteral(" · ") + albumDurationText(album.duration);
    return text;
}

std::optional<QString> albumCompletionText(const ReportAlbum& album) {
    if (album.completeCount >= album.count)
        return std::nullopt;
    return count(album.completeCount) + QStringLiteral(" of ") + count(album.count) +
           QStringLiteral(" track reports complete");
}

QString loudnessSpanText(const ReportAlbum& album) {
    if (!album.loudness.minimum || !album.loudness.maximum)
        return QStringLiteral("—");
    const QString lowest = formatMeasurement(album.loudness.minimum);
    const QString highest = formatMeasurement(album.loudness.maximum);
    // The texts are compared, not the numbers, so two values that look the same once formatted
    // show as one.
    return lowest == highest ? lowest : lowest + QStringLiteral(" to ") + highest;
}

// The position in the array decides the card's place on the page. PSR shows its minimum and true
// peak its maximum, the others an average, except loudness, which shows a span.
std::array<ReportMetric, 6> albumMetrics(const ReportAlbum& album) {
    return {{
        {QStringLiteral("Average PLR"), formatMeasurement(album.plr.average), QStringLiteral("dB"),
         coverage(album.plr, album)},
        {QStringLiteral("Lowest PSR"), formatMeasurement(album.psr.minimum), QStringLiteral("dB"),
         coverage(album.psr, album)},
        {QStringLiteral("Average Classic DR"), formatMeasurement(album.dr.average), QString(),
         coverage(album.dr, album)},
        {QStringLiteral("Highest True Peak"), formatMeasurement(album.peak.maximum), QStringLiteral("dBTP"),
         coverage(album.peak, album)},
        {QStringLiteral("Track Loudness Range"), loudnessSpanText(album), QStringLiteral("LUFS"),
         coverage(album.loudness, album)},
        {QStringLiteral("Average LRA"), formatMeasurement(album.loudnessRange.average), QStringLiteral("LU"),
         coverage(album.loudnessRange, album)},
    }};
}

QList<AlbumFact> albumFacts(const ReportAlbum& album) {
    QList<AlbumFact> facts;
    if (!album.years.isEmpty()) {
        QStringList years;
        for (const qint64 year : album.years)
            years << QString::number(year);
        facts.append({album.years.size() == 1 ? QStringLiteral("Year") : QStringLiteral("Years"),
                      years.join(QStringLiteral(", "))});
    }
    if (!album.catalogNumbers.isEmpty())
        facts.append({QStringLiteral("Catalogue Number"), album.catalogNumbers.join(QStringLiteral(", "))});
    if (!album.recordingFormats.isEmpty())
        facts.append(
            {album.recordingFormats.size() == 1 ? QStringLiteral("Format") : QStringLiteral("Formats"),
             album.recordingFormats.join(QLatin1Char('\n'))});
    // Left out both when the album has no date and when analysisDateText cannot show the one it
    // has.
    if (const auto date = album.lastAnalyzed ? analysisDateText(*album.lastAnalyzed) : std::nullopt)
        facts.append({QStringLiteral("Last Analyzed"), *date});
    return facts;
}

AlbumDetail::AlbumDetail(ReportAlbum album, std::function<void()> openTracks, QWidget* parent)
    : QScrollArea(parent)
    , album_(std::move(album))
    , openTracks_(std::move(openTracks))
    , page_(nullptr) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With no horizontal bar the page takes the width of the pane, and long texts have to wrap.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    draw();
}

void AlbumDetail::setAlbum(ReportAlbum album) {
    // Skipping the redraw leaves the page's widgets in place, and with them a text the user has
    // selected.
    if (drawsAlike(album, album_))
        return;
    album_ = std::move(album);
    // Read before draw(), which replaces the page and with it the scroll range.
    const int scrolled = verticalScrollBar()->value();
    draw();
    // The new page has its height once laid out; then the reader's place is restored.
    QTimer::singleShot(0, this, [this, scrolled] { verticalScrollBar()->setValue(scrolled); });
}

void AlbumDetail::draw() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(page);
    content->setMaximumWidth(maximumPageWidth);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(20);
    // The content grows up to maximumPageWidth; the stretch after it takes the rest, so on a wide
    // pane the page stays at the left.
    row->addWidget(content, 1);
    row->addStretch(0);
    const QColor secondary = secondaryColour(palette());

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(7);
    auto* top = new QHBoxLayout;
    top->addWidget(
        new SymbolLabel(QStringLiteral("square.stack"), tr("Album Overview"), TextStyle::body, secondary));
    top->addStretch(1);
    // An empty function makes no button, so the click handler can call openTracks_ without a test.
    if (openTracks_) {
        auto* show = new QPushButton(icon(QStringLiteral("list.bullet")), tr("Show Tracks"));
        show->setObjectName(QStringLiteral("showTracks"));
        connect(show, &QPushButton::clicked, this, [this] { openTracks_(); });
        top->addWidget(show);
    }
    header->addLayout(top);
    QLabel* title = makeLabel(album_.title, TextStyle::largeTitle, std::nullopt, true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title);
    if (!album_.artist.isEmpty()) {
        QLabel* artist = makeLabel(album_.artist, TextStyle::title3, secondary, true);
        artist->setObjectName(QStringLiteral("artist"));
        artist->setWordWrap(true);
        header->addWidget(artist);
    }
    QLabel* summary = makeLabel(albumSummaryText(album_), TextStyle::body, secondary);
    summary->setObjectName(QStringLiteral("summary"));
    header->addWidget(summary);
    if (const auto completion = albumCompletionText(album_)) {
        QLabel* complete = makeLabel(*completion, TextStyle::callout, secondary);
        complete->setObjectName(QStringLiteral("completion"));
        header->addWidget(complete);
    }
    // The widgets in the header have no parent until here; joining the layout of content makes
    // them its children.
    stack->addLayout(header);

    // Measurements.
    auto* metrics = new QVBoxLayout;
    metrics->setSpacing(10);
    QLabel* heading = makeLabel(tr("Track Measurements"), TextStyle::headline);
    metrics->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    const auto cards = albumMetrics(album_);
    // Two cards to a row: index 3 goes to row 1, column 1.
    for (int i = 0; i < static_cast<int>(cards.size()); ++i)
        grid->addWidget(new ReportMetricCard(cards[static_cast<std::size_t>(i)]), i / 2, i % 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    metrics->addLayout(grid);
    metrics->addWidget(
        makeLabel(tr("Summarized from the available track reports."), TextStyle::callout, secondary));
    stack->addLayout(metrics);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    // Album facts.
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("details"));
    auto* facts = new QGridLayout(details);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setVerticalSpacing(10);
    facts->setHorizontalSpacing(16);
    const auto rows = albumFacts(album_);
    for (int i = 0; i < rows.size(); ++i) {
        facts->addWidget(makeLabel(rows[i].label, TextStyle::body, std::nullopt, true), i, 0,
                         Qt::AlignTop | Qt::AlignLeft);
        // A long value, such as the catalogue numbers of a box set, wraps within the pane.
        QLabel* value = makeLabel(rows[i].value, TextStyle::body, secondary, true);
        value->setWordWrap(true);
        facts->addWidget(value, i, 1, Qt::AlignTop);
    }
    facts->setColumnStretch(1, 1);
    stack->addWidget(details);
    // Without facts the empty block is hidden, so it takes no room in the stack. It is already
    // inside the page here; shown without a parent it would open as a window.
    details->setVisible(!rows.isEmpty());
    stack->addStretch(1);

    // A redraw may come from a signal of the old page's button, so that page goes once control is back in
    // the event loop.
    if (QWidget* old = takeWidget())
        old->deleteLater();
    // setWidget deletes at once a page the area still holds, which is why the old one was taken
    // out first. On the first draw there is none.
    setWidget(page);
    page_ = page;
}

} // namespace tonwick
