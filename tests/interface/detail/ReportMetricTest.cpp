/*
 * Checks the text a metric is spoken as and the lines a metric card draws at a given width. A
 * metric holds a title, value, unit and coverage, and a card is built from a metric; the tests
 * read the card's size hints and ask linesAt() for a layout without showing the card. Expected
 * widths are measured with the fonts the card hands back, so no pixel counts for a particular font
 * are written down.
 */
#include "interface/detail/ReportMetric.h"

#include "support/QtPrinters.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cmath>

namespace tonwick {
namespace {

// The unit is left out of both the display and the speech when the value is a dash or the unit
// itself is empty. An empty coverage adds no trailing comma.
TEST(ReportMetric, UnitOnlyBesideAPresentValue) {
    const struct {
        const char* value;
        const char* unit;
        bool shows;
        const char* spoken;
    } cases[] = {
        {"-14.0", "LUFS", true, "Loudness, -14.0 LUFS"},
        {"—", "LUFS", false, "Loudness, —"},
        {"DR12", "", false, "Loudness, DR12"},
    };
    for (const auto& c : cases) {
        const ReportMetric metric{
            QStringLiteral("Loudness"), QString::fromUtf8(c.value), QString::fromUtf8(c.unit), {}};
        EXPECT_EQ(metric.showsUnit(), c.shows) << c.value;
        EXPECT_EQ(metric.spokenText(), QString::fromUtf8(c.spoken));
    }
    const ReportMetric covered{QStringLiteral("Highest True Peak"), QStringLiteral("-0.1"),
                               QStringLiteral("dBTP"), QStringLiteral("3 of 5 tracks")};
    EXPECT_EQ(covered.spokenText(), QStringLiteral("Highest True Peak, -0.1 dBTP, 3 of 5 tracks"));
}

TEST(ReportMetric, CoverageAddsALine) {
    ReportMetricCard plain({QStringLiteral("Average PLR"), QStringLiteral("9.8"), QStringLiteral("dB"), {}});
    ReportMetricCard covered({QStringLiteral("Average PLR"), QStringLiteral("9.8"), QStringLiteral("dB"),
                              QStringLiteral("3 of 5 tracks")});
    EXPECT_GT(covered.sizeHint().height(), plain.sizeHint().height());
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Average PLR, 9.8 dB"));
    // A narrow card keeps one line per text instead of wrapping.
    plain.resize(40, plain.sizeHint().height());
    EXPECT_EQ(plain.minimumSizeHint().height(), plain.sizeHint().height());
}

// Cards (padded 10 on each side) narrower than their texts, down to where the shrunk text just fits: nothing
// is cut off yet, and the text drawn fits beside the padding. Font hinting makes widths shrink in steps, not
// in proportion.
TEST(ReportMetric, TextsShrinkToFitBeforeTheyAreCutOff) {
    const ReportMetricCard card(
        {QStringLiteral("Integrated Loudness"), QStringLiteral("-27.1"), QStringLiteral("LUFS"), {}});
    const ReportMetricCard::Lines natural = card.linesAt(1000);
    const qreal titleWidth = QFontMetricsF(natural.titleFont).horizontalAdvance(natural.title);
    // unitLeft is measured from the card's edge, so the left padding of 10 comes off to give the
    // width of value, gap and unit together.
    const qreal rowWidth = natural.unitLeft - 10 + QFontMetricsF(natural.unitFont).horizontalAdvance("LUFS");
    const struct {
        const char* text;
        qreal naturalWidth;
        qreal minimumScale;
    } cases[] = {{"title", titleWidth, 0.75}, {"value row", rowWidth, 0.7}};
    for (const auto& c : cases) {
        // Widths run from just above the least scale to just below the natural size, each with 20
        // added for the padding. A title 150 wide is tried from ceil(150 × 0.77) + 20 = 136 up to
        // 169. The extra 0.02 leaves room for widths that shrink in steps.
        for (int width = int(std::ceil(c.naturalWidth * (c.minimumScale + 0.02))) + 20;
             width < int(c.naturalWidth) + 20; ++width) {
            const ReportMetricCard::Lines lines = card.linesAt(width);
            const qreal available = width - 20;
            if (QString(c.text) == "title") {
                EXPECT_EQ(lines.title, "Integrated Loudness") << "at " << width;
                EXPECT_LE(QFontMetricsF(lines.titleFont).horizontalAdvance(lines.title), available);
            } else {
                EXPECT_EQ(lines.value + " " + lines.unit, "-27.1 LUFS") << "at " << width;
                EXPECT_LE(lines.unitLeft - 10 + QFontMetricsF(lines.unitFont).horizontalAdvance(lines.unit),
                          available)
                    << "at " << width;
            }
        }
    }
    // Past the least size the title is cut off.
    EXPECT_TRUE(card.linesAt(int(titleWidth * 0.5) + 20).title.endsWith(QChar(0x2026)));
}

} // namespace
} // namespace tonwick
