/*
 * Checks the spectrum view on its own, without a model: the band it inspects, the readout and note
 * it derives from that band, and the slider and plot that move it. Slider, pointer and
 * setSelected() all change one inspected band, which outlasts the pointer selection and a replaced
 * spectrum. Bands are 250 Hz wide and read at their centre. Since the sample levels equal the
 * negated band index, a readout shows directly which band was used.
 */
#include "interface/detail/SpectrumView.h"

#include "support/Screenshot.h"

#include "support/WidgetParts.h"
#include <QLocale>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tonwick {
namespace {

class SpectrumViewTest : public ::testing::Test {
protected:
    // The readouts are compared as text with a decimal point, so the locale must not come from the
    // machine.
    void SetUp() override { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Levels falling by 1 dB per band up to the Nyquist frequency.
AudioAuthenticity::Spectrum falling(double nyquist, std::optional<double> sourceRate = std::nullopt) {
    AudioAuthenticity::Spectrum spectrum;
    // A partly filled last band counts as a band: 22050 / 250 is 88.2, which gives 89 bands, while
    // 48000 / 250 gives exactly 192.
    const int bands = static_cast<int>(std::ceil(nyquist / 250));
    for (int j = 0; j < bands; ++j)
        spectrum.decibels.push_back(-static_cast<double>(j));
    spectrum.nyquist = nyquist;
    spectrum.possibleSourceRate = sourceRate;
    return spectrum;
}

TEST_F(SpectrumViewTest, SingleBandHasNoSliderAndReadsThatBand) {
    // Band 0 spans 0 to 250 Hz and is read at 125 Hz, and -3.24 is rounded to one decimal. With a
    // single band there is nothing to choose, so no slider is made.
    SpectrumView view({{-3.24}, 22050, std::nullopt}, false, false);
    EXPECT_EQ(view.findChild<QSlider*>(QStringLiteral("slider")), nullptr);
    EXPECT_EQ(view.inspectedIndex(), 0);
    EXPECT_EQ(view.readout(), QStringLiteral("125 Hz · -3.2 dB"));
}

TEST_F(SpectrumViewTest, DefaultSelectionClampsToTheLastOfFewBands) {
    SpectrumView view({{0, -10, -20}, 600, std::nullopt}, true, false);
    ASSERT_NE(view.findChild<QSlider*>(QStringLiteral("slider")), nullptr);
    // Three bands have the indexes 0 to 2. The default selection lies beyond them and is pulled
    // back to 2.
    EXPECT_EQ(test::part<QSlider>(view, "slider")->maximum(), 2);
    EXPECT_EQ(test::part<QSlider>(view, "slider")->value(), 2);
    // The last band's centre (625 Hz) lies above the Nyquist frequency and is read at it.
    EXPECT_EQ(view.readout(), QStringLiteral("600 Hz · -20.0 dB"));
    // The cutoff was assessed but no source rate was found, which is worth a note of its own.
    EXPECT_EQ(view.note(), QStringLiteral("No reliable cutoff associated with a lower source rate."));
}

TEST_F(SpectrumViewTest, SliderMovesTheInspectedBand) {
    SpectrumView view(falling(22050), false, false);
    test::part<QSlider>(view, "slider")->setValue(40);
    EXPECT_EQ(view.selected(), 40);
    // The centre of band 40 is 40.5 * 250 = 10125 Hz, and from the kilohertz range on the unit
    // changes.
    EXPECT_EQ(view.readout(), QStringLiteral("10.125 kHz · -40.0 dB"));
}

TEST_F(SpectrumViewTest, PointerSelectsTheNearestBandAndTheSelectionStaysAfterRelease) {
    SpectrumView view(falling(22050), false, false);
    view.resize(700, 400);
    // The plot needs its final size before pixelX() and plotArea() can give usable positions.
    view.show();
    SpectrumPlot* plot = test::part<SpectrumPlot>(view, "plot");
    // The horizontal axis is not linear in frequency: the value 4 stands for 10 kHz.
    const QPoint at(static_cast<int>(std::lround(plot->pixelX(4))),
                    static_cast<int>(plot->plotArea().center().y()));
    // The pixel grid moves the pointer a little off 10 kHz; the band is the one nearest to where it is.
    const int expected = SpectrumChart::bandNearest(plot->valueX(at.x()), 89);
    // Guards the computed expectation itself, so that a wrong pixel conversion cannot make the
    // test agree with a wrong band.
    EXPECT_NEAR(expected, 40, 1);
    QTest::mousePress(plot, Qt::LeftButton, {}, at);
    ASSERT_TRUE(view.chartSelection().has_value());
    EXPECT_EQ(view.inspectedIndex(), expected);
    EXPECT_EQ(test::part<QSlider>(view, "slider")->value(), expected);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, at);
    // The chart selection lasts as long as the button is pressed, whereas the inspected band
    // remains.
    EXPECT_FALSE(view.chartSelection().has_value());
    EXPECT_EQ(view.inspectedIndex(), expected);
}

TEST_F(SpectrumViewTest, ChartSelectionOfTenKilohertzSelectsBandForty) {
    SpectrumView view(falling(22050), false, false);
    view.setChartSelection(4.0);
    EXPECT_EQ(view.inspectedIndex(), 40);
    // Clearing the selection is what a release does, and it must not reset the band.
    view.setChartSelection(std::nullopt);
    EXPECT_EQ(view.inspectedIndex(), 40);
}

TEST_F(SpectrumViewTest, CutoffNoteAndRule) {
    // The rule stands at half the source rate: 44100 gives 22050 Hz. For 192000 it would be 96000
    // Hz, beyond the 48000 Hz Nyquist frequency, so the note appears without a rule. The first
    // case shows that a source rate outranks the DSD note, the third that the DSD note outranks
    // the one about no reliable cutoff.
    const struct {
        std::optional<double> sourceRate;
        bool dsd, assessed;
        QString note;
        std::optional<double> rule;
    } cases[] = {
        {44100, true, true, QStringLiteral("Possible upsampling · cutoff near 22.05 kHz"), 22050},
        {192000, false, true, QStringLiteral("Possible upsampling · cutoff near 96 kHz"), std::nullopt},
        {std::nullopt, true, true, QStringLiteral("Spectrum measured from the decoded PCM signal."),
         std::nullopt},
        {std::nullopt, false, false, QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SpectrumView view(falling(48000, c.sourceRate), c.assessed, c.dsd);
        EXPECT_EQ(view.note(), c.note);
        EXPECT_EQ(test::part<SpectrumPlot>(view, "plot")->cutoff(), c.rule);
    }
}

TEST_F(SpectrumViewTest, LevelsBelowTheFloorAreDrawnAtItAndReadAsStored) {
    SpectrumView view({{0, -250}, 22050, std::nullopt}, false, false);
    view.setSelected(1);
    // The floor limits the drawing alone; the readout below still gives the stored -250 dB.
    EXPECT_EQ(test::part<SpectrumPlot>(view, "plot")->floor(), -180);
    EXPECT_EQ(view.readout(), QStringLiteral("375 Hz · -250.0 dB"));
}

TEST_F(SpectrumViewTest, ReplacingTheSpectrumKeepsTheInspectedBand) {
    SpectrumView view(falling(22050), false, false);
    view.setSelected(30);
    view.setSpectrum(falling(22050, 32000), true, false);
    EXPECT_EQ(view.inspectedIndex(), 30);
    // Two bands are left, so the selection of 30 is clamped to the last index, 1.
    view.setSpectrum({{0, -1}, 22050, std::nullopt}, true, false);
    EXPECT_EQ(view.inspectedIndex(), 1);
}

TEST_F(SpectrumViewTest, DrawsItsScreenshot) {
    AudioAuthenticity::Spectrum spectrum = falling(48000, 32000);
    // Band 64 starts at 16000 Hz, half of the 32000 Hz source rate. The level falls there from
    // about -14 dB to about -116 dB, which makes the cutoff visible in the picture.
    for (std::size_t j = 0; j < spectrum.decibels.size(); ++j)
        spectrum.decibels[j] = j * 250.0 < 16000 ? -6 - 0.002 * j * j : -110 - 0.1 * j;
    SpectrumView view(spectrum, true, false);
    view.setSelected(40);
    view.resize(720, 380);
    view.show();
    test::saveScreenshot(view, QStringLiteral("spectrum-view"));
}

} // namespace
} // namespace tonwick
