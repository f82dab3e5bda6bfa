#pragma once
// The spectrum section of the report detail: heading, explanation, the chart of band levels on a logarithmic
// frequency axis ending at the Nyquist frequency, the band inspector (slider and readout) and the cutoff
// note. The inspected band follows the slider and the pointer in the chart.

#include "analysis/AudioAuthenticity.h"
#include "interface/detail/SpectrumChart.h"

#include <QWidget>

#include <optional>

class QLabel;
class QSlider;

namespace tonwick {

class SymbolLabel;

// The chart itself: area and line of the band levels, the cutoff rule, the selected band's rule and point,
// and the axis marks. Pressing and dragging in the plot area selects the x value under the pointer.
class SpectrumPlot : public QWidget {
    Q_OBJECT

public:
    explicit SpectrumPlot(QWidget* parent = nullptr);

    void setChart(std::vector<SpectrumBand> bands, double nyquist, std::optional<double> cutoff,
                  int inspected);

    // The plot area inside the axis labels, in widget coordinates.
    QRectF plotArea() const;
    // Widget x of a plotted value (log10 of hertz), and back.
    double pixelX(double x) const;
    double valueX(double pixel) const;
    double pixelY(double level) const;
    double floor() const { return floor_; }
    // Frequency of the dashed cutoff rule; absent when none is drawn.
    const std::optional<double>& cutoff() const { return cutoff_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The x value (log10 of hertz) under the pointer while selecting; absent when the selection ends.
    void chartSelectionChanged(std::optional<double> x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double xMaximum() const;

    std::vector<SpectrumBand> bands_;
    double nyquist_ = 0;
    std::optional<double> cutoff_;
    int inspected_ = 0;
    double floor_ = -60;
    bool selecting_ = false;
};

class SpectrumView : public QWidget {
    Q_OBJECT

public:
    using Band = SpectrumBand;

    // The spectrum must have bands and a Nyquist frequency above 100 Hz (SpectrumChart::hasFrequencyRange).
    SpectrumView(AudioAuthenticity::Spectrum spectrum, bool assessed, bool decodedDSD,
                 QWidget* parent = nullptr);

    // Replaces the data and keeps the inspected band (clamped to the new bands).
    void setSpectrum(AudioAuthenticity::Spectrum spectrum, bool assessed, bool decodedDSD);

    double selected() const { return selected_; }
    void setSelected(double selected);
    const std::optional<double>& chartSelection() const { return chartSelection_; }
    // A new present value selects the band nearest to it; an absent one keeps the inspected band.
    void setChartSelection(std::optional<double> x);
    int inspectedIndex() const;

    QString readout() const;
    // The cutoff note's text; empty when there is none.
    QString note() const;

private:
    void redraw();

    AudioAuthenticity::Spectrum spectrum_;
    bool assessed_ = false;
    bool decodedDSD_ = false;
    double selected_ = 4;
    std::optional<double> chartSelection_;

    SpectrumPlot* plot_;
    QWidget* inspector_;
    QSlider* slider_ = nullptr;
    QLabel* readout_;
    QWidget* noteHolder_;
    QWidget* note_ = nullptr;
};

} // namespace tonwick
