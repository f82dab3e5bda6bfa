#include "interface/detail/ReportMetric.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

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

} // namespace
} // namespace tonwick
