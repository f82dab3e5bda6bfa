/*
 * Draws the spectrum chart and lets the user inspect single bands with the slider or the mouse.
 * SpectrumPlot converts between pixels and log10 of hertz, and reports a pressed or dragged
 * position as a signal; SpectrumView turns that position into a band index. Slider and mouse meet
 * in setSelected(), and redraw() passes the selected band on to the readout, the slider and the
 * plot. New data enters through setSpectrum(), which rebuilds the slider and the note before it
 * redraws.
 */
#include "interface/detail/SpectrumView.h"

#include "interface/common/DetailStyle.h"
#include "interface/common/DisclosureGroup.h"
#include "reports/MeasurementFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tonwick {
namespace {

constexpr int minimumChartHeight = 225;
constexpr qreal pointSymbolSize = 34; // area of the selected point, in square points

// Multiplies the alpha the colour already has, so a translucent palette colour stays
// proportionally fainter.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

QString levelLabel(double level) {
    return QLocale().toString(static_cast<int>(std::lround(level)));
}

// Takes log10 of the frequency. Rounding removes the small error of going through the logarithm
// and back, so that 250 Hz is formatted as exactly 250.
QString tickLabel(double x) {
    return formatFrequency(std::round(std::pow(10.0, x)));
}

} // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    setFont(textFont(TextStyle::caption2));
}

void SpectrumPlot::setChart(std::vector<SpectrumBand> bands, double nyquist, std::optional<double> cutoff,
                            int inspected) {
    std::vector<double> levels;
    levels.reserve(bands.size());
    for (const auto& band : bands)
        levels.push_back(band.level);
    // The floor is taken from the levels before the bands are moved into the member, and stays
    // fixed until the next call.
    floor_ = SpectrumChart::graphFloor(levels);
    bands_ = std::move(bands);
    nyquist_ = nyquist;
    cutoff_ = cutoff;
    inspected_ = inspected;
    update();
}

double SpectrumPlot::xMaximum() const {
    return std::log10(nyquist_);
}

// The margins hold the labels: the left one fits the widest level, -180, the right one half a
// frequency label, since those are centred on their marks, and the top one half a line for the 0
// dB label. Painting and mouse handling both use this rectangle, so they agree on positions.
QRectF SpectrumPlot::plotArea() const {
    const QFontMetricsF metrics(font());
    const qreal left = metrics.horizontalAdvance(levelLabel(-180)) + 8;
    const qreal right = metrics.horizontalAdvance(QStringLiteral("20 kHz")) / 2 + 2;
    const qreal top = metrics.height() / 2 + 2;
    const qreal bottom = metrics.height() + 8;
    // At least 1 in each direction, because valueX() divides by the width even in a widget smaller
    // than its margins.
    return QRectF(left, top, std::max<qreal>(1, width() - left - right),
                  std::max<qreal>(1, height() - top - bottom));
}

// Maps log10 of a frequency linearly onto the width. With a Nyquist frequency of 10,000 Hz the
// axis runs from 2 to 4, so 1,000 Hz, at 3, lies in the middle.
double SpectrumPlot::pixelX(double x) const {
    const QRectF area = plotArea();
    const double lowest = std::log10(SpectrumChart::lowestFrequency);
    return area.left() + (x - lowest) / (xMaximum() - lowest) * area.width();
}

double SpectrumPlot::valueX(double pixel) const {
    const QRectF area = plotArea();
    const double lowest = std::log10(SpectrumChart::lowestFrequency);
    const double x = lowest + (pixel - area.left()) / area.width() * (xMaximum() - lowest);
    // A drag may leave the plot sideways; the position then sticks to the nearer end of the axis.
    return std::clamp(x, lowest, xMaximum());
}

// 0 dB is the top edge and the floor the bottom edge: with a floor of -80, a level of -20 lies a
// quarter of the way down.
double SpectrumPlot::pixelY(double level) const {
    const QRectF area = plotArea();
    return area.top() + (0 - level) / (0 - floor_) * area.height();
}

QSize SpectrumPlot::minimumSizeHint() const {
    return {200, minimumChartHeight};
}

QSize SpectrumPlot::sizeHint() const {
    return {600, minimumChartHeight};
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
    // The logarithmic axis needs a Nyquist frequency above 100 Hz: at exactly 100 its length would
    // be zero and pixelX() would divide by it. The code below also relies on at least one band.
    if (bands_.empty() || !SpectrumChart::hasFrequencyRange(nyquist_))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plotArea();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor secondary = secondaryColour(palette());
    const QColor grid = withAlpha(text, 0.12);
    const QColor accent = palette().color(QPalette::Highlight);
    const QFontMetricsF metrics(font());

    // Level marks every 20 dB on the leading side, with grid lines.
    for (double level = 0; level >= floor_ - 1e-9; level -= SpectrumChart::levelStep) {
        // A floor of -60 gives marks at 0, -20, -40 and -60; the small tolerance in the loop
        // condition keeps the last one in spite of rounding errors.
        const qreal y = pixelY(level);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(secondary);
        const QString label = levelLabel(level);
        // Ends the label 5 pixels left of the plot, whatever its width, so the numbers are aligned
        // on the right.
        painter.drawText(
            QPointF(area.left() - 5 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2 - 1), label);
    }
    // Frequency marks with grid lines, ticks and labels.
    for (const double frequency : SpectrumChart::ticks(nyquist_)) {
        const double x = std::log10(frequency);
        const qreal px = pixelX(x);
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
        painter.setPen(QPen(secondary, 1));
        painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 3));
        const QString label = tickLabel(x);
        painter.drawText(
            QPointF(px - metrics.horizontalAdvance(label) / 2, area.bottom() + 5 + metrics.ascent()), label);
    }

    painter.save();
    // The clip is 2 pixels wider than the plot, so that a line running along the 0 dB or floor
    // edge keeps its full thickness. The labels are drawn before it, as they lie outside.
    painter.setClipRect(area.adjusted(-2, -2, 2, 2));
    // Band levels: one filled curve from the floor under one line.
    QPainterPath line;
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        // Levels under the floor are drawn on it. This matters below -180 dB, where graphFloor()
        // stops following the lowest level.
        const QPointF point(pixelX(std::log10(bands_[i].frequency)),
                            pixelY(std::max(bands_[i].level, floor_)));
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    // The copy continues from the last point down to the floor, back under the first point and up
    // again. The line itself stays open, so its stroke does not run around the filled area.
    QPainterPath fill = line;
    fill.lineTo(QPointF(line.currentPosition().x(), pixelY(floor_)));
    fill.lineTo(QPointF(line.elementAt(0).x, pixelY(floor_)));
    fill.closeSubpath();
    // Spans the whole plot instead of the curve, so a given height has the same tint in every
    // spectrum: 0.22 of the accent's opacity at the top, about 0.12 at the bottom.
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, withAlpha(accent.lighter(115), 0.22));
    gradient.setColorAt(1, withAlpha(accent, 0.22 * 0.55));
    painter.fillPath(fill, gradient);
    painter.setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(line);

    if (cutoff_) {
        QPen dashed(withAlpha(orangeColour(), 0.85), 1);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        const qreal px = pixelX(std::log10(*cutoff_));
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    }

    // The index is clamped again because setChart() stores it unchecked.
    const SpectrumBand& band =
        bands_[static_cast<std::size_t>(std::clamp<int>(inspected_, 0, bands_.size() - 1))];
    const qreal px = pixelX(std::log10(band.frequency));
    painter.setPen(QPen(withAlpha(secondary, 0.65), 1));
    painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
    // The symbol size counts as the area of a square: its side is the root of 34, about 5.8, which
    // becomes the diameter, giving a radius of about 2.9.
    const qreal radius = std::sqrt(pointSymbolSize) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QPointF(px, pixelY(std::max(band.level, floor_))), radius, radius);
    painter.restore();
}

void SpectrumPlot::mousePressEvent(QMouseEvent* event) {
    // Presses on the margins, and those of other buttons, go to the base class, so a selection can
    // start only inside the plot.
    if (event->button() != Qt::LeftButton || !plotArea().contains(event->position()) || bands_.empty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // From here on moves count even outside the plot, until the left button is released.
    selecting_ = true;
    emit chartSelectionChanged(valueX(event->position().x()));
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_)
        emit chartSelectionChanged(valueX(event->position().x()));
    else
        QWidget::mouseMoveEvent(event);
}

void SpectrumPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (selecting_ && event->button() == Qt::LeftButton) {
        selecting_ = false;
        // No value means that the drag is over. It also resets the view's remembered position, so
        // a later press on the very same spot counts as a new selection.
        emit chartSelectionChanged(std::nullopt);
    } else {
        QWidget::mouseReleaseEvent(event);
    }
}

// Builds the fixed parts from top to bottom and leaves the slider and the note to setSpectrum().
// That call has to come last, since it fills the layouts of inspector_ and noteHolder_ made here.
SpectrumView::SpectrumView(AudioAuthenticity::Spectrum spectrum, bool assessed, bool decodedDSD,
                           QWidget* parent)
    : QWidget(parent)
    , plot_(new SpectrumPlot(this))
    , inspector_(new QWidget(this))
    , readout_(new QLabel(this))
    , noteHolder_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    plot_->setObjectName(QStringLiteral("plot"));

    auto* heading = new QHBoxLayout;
    QLabel* title = makeLabel(tr("Frequency Spectrum"), TextStyle::headline);
    heading->addWidget(title);
    heading->addStretch(1);
    heading->addWidget(
        makeLabel(tr("dB relative to strongest band"), TextStyle::caption, secondaryColour(palette())));
    layout->addLayout(heading);

    auto* explanation = new QLabel(tr(
        "The strongest frequency band is set to <b>0 dB</b>. The other bands show how far below it they are. "
        "A sharp cutoff can be a clue about filtering or a lower sample rate earlier in the signal chain."));
    explanation->setTextFormat(Qt::RichText);
    explanation->setWordWrap(true);
    explanation->setFont(textFont(TextStyle::callout));
    explanation->setContentsMargins(0, 6, 0, 0);
    QPalette secondary = explanation->palette();
    secondary.setColor(QPalette::WindowText, secondaryColour(palette()));
    explanation->setPalette(secondary);
    layout->addWidget(new DisclosureGroup(tr("How to read the spectrum"), explanation, this));

    plot_->setAccessibleName(tr("Frequency spectrum. Use Inspect frequency to read individual bands."));
    // The plot alone has a stretch factor, so it takes the additional height.
    layout->addWidget(plot_, 1);
    connect(plot_, &SpectrumPlot::chartSelectionChanged, this, &SpectrumView::setChartSelection);

    auto* inspector = new QHBoxLayout(inspector_);
    inspector->setContentsMargins(0, 0, 0, 0);
    readout_->setFont(textFont(TextStyle::caption));
    readout_->setPalette(secondary);
    inspector->addWidget(readout_);
    layout->addWidget(inspector_);

    auto* note = new QVBoxLayout(noteHolder_);
    note->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(noteHolder_);

    setSpectrum(std::move(spectrum), assessed, decodedDSD);
}

// Replaces the data but keeps selected_. If band 80 was selected and the new spectrum has 40
// bands, band 39 is shown, while selected_ remains 80 and applies again once a longer spectrum
// arrives.
void SpectrumView::setSpectrum(AudioAuthenticity::Spectrum spectrum, bool assessed, bool decodedDSD) {
    spectrum_ = std::move(spectrum);
    assessed_ = assessed;
    decodedDSD_ = decodedDSD;

    const int bandCount = static_cast<int>(spectrum_.decibels.size());
    // A slider makes sense only with at least two bands. It is created or removed when the count
    // crosses that limit and otherwise reused, so a new spectrum does not take the keyboard focus
    // from it.
    if (bandCount >= 2 && !slider_) {
        // The cast relies on the constructor having given inspector_ a QHBoxLayout. Label and
        // slider go in front of the readout, which is already there.
        auto* row = static_cast<QHBoxLayout*>(inspector_->layout());
        auto* label = makeLabel(tr("Inspect frequency"), TextStyle::caption);
        label->setObjectName(QStringLiteral("inspectLabel"));
        slider_ = new QSlider(Qt::Horizontal, inspector_);
        slider_->setObjectName(QStringLiteral("slider"));
        slider_->setAccessibleName(tr("Inspect frequency"));
        label->setBuddy(slider_);
        row->insertWidget(0, label);
        row->insertWidget(1, slider_, 1);
        connect(slider_, &QSlider::valueChanged, this, [this](int value) { setSelected(value); });
    } else if (bandCount < 2 && slider_) {
        // The label has no member of its own, so it is found by the object name given at its
        // creation.
        delete inspector_->findChild<QLabel*>(QStringLiteral("inspectLabel"));
        delete slider_;
        slider_ = nullptr;
    }
    if (slider_) {
        // A smaller range can move the slider's value. Unblocked, valueChanged would overwrite
        // selected_ with the clamped index.
        const QSignalBlocker blocker(slider_);
        slider_->setRange(0, bandCount - 1);
        slider_->setSingleStep(1);
        // A page is about a twentieth of the spectrum, 4 bands out of 89, and at least 1 when
        // there are fewer than 20.
        slider_->setPageStep(std::max(1, bandCount / 20));
    }

    // Deleting the old widget also takes it out of the holder's layout, so at most one note is
    // shown.
    delete note_;
    note_ = nullptr;
    QWidget* note = nullptr;
    switch (SpectrumChart::cutoffNote(spectrum_.possibleSourceRate.has_value(), decodedDSD_, assessed_)) {
    case SpectrumChart::Note::possibleUpsampling:
        // Reading the rate is covered by cutoffNote(), which picks this case only when a rate is
        // present. The text names half of it: 44,100 Hz gives a cutoff near 22,050 Hz.
        note = new SymbolLabel(QStringLiteral("waveform.badge.exclamationmark"),
                               tr("Possible upsampling · cutoff near ") +
                                   formatFrequency(*spectrum_.possibleSourceRate / 2),
                               TextStyle::callout, orangeColour());
        break;
    case SpectrumChart::Note::decodedDSD:
        note = makeLabel(tr("Spectrum measured from the decoded PCM signal."), TextStyle::callout,
                         secondaryColour(palette()));
        break;
    case SpectrumChart::Note::noReliableCutoff:
        note = makeLabel(tr("No reliable cutoff associated with a lower source rate."), TextStyle::callout,
                         secondaryColour(palette()));
        break;
    case SpectrumChart::Note::none:
        break;
    }
    if (note) {
        note_ = note;
        noteHolder_->layout()->addWidget(note);
    }
    // Hidden when empty, so the layout does not leave its spacing of 9 below the inspector.
    noteHolder_->setVisible(note != nullptr);
    // Needed even though the selection is unchanged, because the same index now stands for a
    // different level.
    redraw();
}

void SpectrumView::setSelected(double selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    redraw();
}

// Takes log10 of a frequency from the plot. The end of a drag, an empty value, leaves selected_
// alone, so the last band touched stays inspected.
void SpectrumView::setChartSelection(std::optional<double> x) {
    if (x == chartSelection_)
        return;
    chartSelection_ = x;
    if (x)
        setSelected(SpectrumChart::bandNearest(*x, static_cast<int>(spectrum_.decibels.size())));
}

// Clamps at every reading instead of correcting selected_, which may lie beyond the current bands.
int SpectrumView::inspectedIndex() const {
    return SpectrumChart::inspectedIndex(selected_, static_cast<int>(spectrum_.decibels.size()));
}

QString SpectrumView::readout() const {
    return readout_->text();
}

QString SpectrumView::note() const {
    // The upsampling note is a SymbolLabel and the others are plain labels, so both types are
    // tried; without a note both casts give null and the text is empty.
    if (auto* symbol = qobject_cast<SymbolLabel*>(note_))
        return symbol->text();
    if (auto* label = qobject_cast<QLabel*>(note_))
        return label->text();
    return {};
}

void SpectrumView::redraw() {
    auto bands = SpectrumChart::makeBands(spectrum_.decibels, spectrum_.nyquist);
    if (bands.empty())
        return;
    const int inspected = inspectedIndex();
    // A copy, because bands is moved into the plot at the end.
    const SpectrumBand band = bands[static_cast<std::size_t>(inspected)];
    const QString frequency = formatFrequency(band.frequency);
    readout_->setText(frequency + QStringLiteral(" · ") + formatMeasurement(band.level) +
                      QStringLiteral(" dB"));
    if (slider_) {
        // Without the blocker, setValue() would come back through setSelected(), redraw a second
        // time and replace a selection beyond the last band by the clamped index.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(inspected);
        // The slider's own value is just a band index, so assistive technology gets the frequency
        // as its description.
        slider_->setAccessibleDescription(frequency);
    }
    plot_->setChart(std::move(bands), spectrum_.nyquist,
                    SpectrumChart::cutoffFrequency(spectrum_.possibleSourceRate, spectrum_.nyquist),
                    inspected);
}

} // namespace tonwick
