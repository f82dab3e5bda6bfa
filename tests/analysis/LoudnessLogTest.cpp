/*
 * Checks the reading of loudness figures from a decoder's text log: single numbers, labelled
 * values in the closing summary, and the smallest gap between recent peak and short-term loudness
 * over the frame lines. Sample logs are assembled from a fixed summary and from generated frame
 * lines. The gap is the highest peak of the last thirty frames minus the current short-term value,
 * and appears first at the thirtieth frame. Number reading is repeated under a comma-decimal
 * locale, since the log uses points whatever the locale.
 */
#include "analysis/LoudnessLog.h"

#include "CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tonwick {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The filter's summary block as the decoder prints it.
const std::string summary = "[Parsed_ebur128_0 @ 0x560be4242d00] Summary:\n"
                            "\n"
                            "  Integrated loudness:\n"
                            "    I:         -14.2 LUFS\n"
                            "    Threshold: -24.3 LUFS\n"
                            "\n"
                            "  Loudness range:\n"
                            "    LRA:         6.5 LU\n"
                            "    Threshold: -34.1 LUFS\n"
                            "    LRA low:   -19.5 LUFS\n"
                            "    LRA high:  -13.0 LUFS\n"
                            "\n"
                            "  True peak:\n"
                            "    Peak:       -0.3 dBFS\n";

// The short-term value follows "S:" directly, so a caller chooses whether a space stands between
// them. The fixed TPK peaks of -0.5 act as a decoy: with S at -20.0 and FTPK at -1.0 the result
// must be 19.0, whereas reading TPK would give 19.5.
std::string frameLine(const std::string& shortTerm, const std::string& peaks) {
    return "[Parsed_ebur128_0 @ 0x55ec43094d00] t: 2.29998    TARGET:-23 LUFS    M: -21.1 S:" + shortTerm +
           "     I: -21.1 LUFS       LRA:   0.0 LU  FTPK: " + peaks + " dBFS  TPK: -0.5 -0.5 dBFS\n";
}

std::string frames(int count, const std::string& shortTerm, const std::string& peaks) {
    std::string log;
    for (int i = 0; i < count; ++i)
        log += frameLine(shortTerm, peaks);
    return log;
}

TEST(ParseLogNumber, WholeTokenInTheCLocale) {
    struct Case {
        const char* token;
        std::optional<double> value;
    };
    // Signs, exponents, hexadecimal floats and infinities in either case are accepted. A token
    // with a unit, a comma, a leading space or a second point is refused as a whole, not read up
    // to the odd character.
    const Case cases[] = {
        {"-14.2", -14.2},
        {"+3", 3.0},
        {"1e-3", 0.001},
        {"0x1p3", 8.0},
        {"-inf", -infinity},
        {"INF", infinity},
        {"Infinity", infinity},
        {"-14.2LUFS", {}},
        {"-14,2", {}},
        {"", {}},
        {" 1", {}},
        {"dBFS", {}},
        {"1.5.2", {}},
    };
    const auto check = [&] {
        for (const Case& c : cases)
            EXPECT_EQ(parseLogNumber(c.token), c.value) << c.token;
        // NaN compares unequal even to itself, so it cannot sit in the table above.
        EXPECT_TRUE(std::isnan(parseLogNumber("nan").value()));
        EXPECT_TRUE(std::isnan(parseLogNumber("NaN").value()));
    };
    check();
    const test::CommaDecimalLocale locale;
    // Without this guard the second pass could run in the starting locale and prove nothing about
    // commas.
    ASSERT_TRUE(locale.isActive());
    check();
}

TEST(LoudnessSummary, TakesTheTextAfterTheLastMarker) {
    // The space after the marker is kept, and a text without a marker is returned whole.
    EXPECT_EQ(loudnessSummary("a Summary: b Summary: c"), " c");
    EXPECT_EQ(loudnessSummary("no marker"), "no marker");
}

TEST(SummaryValue, ReadsLabelledNumbers) {
    // Text before the marker stands in for the frame lines, which carry "I:" and "LRA:" labels of
    // their own.
    const std::string log = "frames\n" + summary;
    const auto text = loudnessSummary(log);
    EXPECT_EQ(summaryValue("I:", text), -14.2);
    EXPECT_EQ(summaryValue("LRA:", text), 6.5);
    EXPECT_EQ(summaryValue("Peak:", text), -0.3);
    EXPECT_EQ(summaryValue("I:", "    I:         -14.2 LUFS"), -14.2);
}

TEST(SummaryValue, LoudnessRangeLimitsAreNotTheRange) {
    EXPECT_EQ(
        summaryValue("LRA:", "    LRA high:  -13.0 LUFS\n    LRA low:   -19.5 LUFS\n    LRA:  7.0 LU\n"),
        7.0);
    // With no line for the range itself, the result is empty instead of borrowing -19.5 or -13.0
    // from its limits.
    EXPECT_EQ(summaryValue("LRA:", "    LRA low:   -19.5 LUFS\n    LRA high:  -13.0 LUFS\n"), std::nullopt);
}

TEST(SummaryValue, FirstMatchingLineDecides) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Once a line carries the label, later lines are not tried: an empty "I:" hides the -10.0
    // below it, and -8.0 wins over -7.0. Non-finite values count as no value. Tabs serve as
    // separators, but a number glued to its unit is not read.
    const Case cases[] = {
        {"    I:         -inf LUFS\n", {}},
        {"    I:         nan LUFS\n", {}},
        {"I:\n    I:  -10.0 LUFS\n", {}},
        {"\tI:\t-9.5\tLUFS \t\n", -9.5},
        {"    I:-9.5LUFS\n", {}},
        {"    Threshold: -24.3 LUFS\n", {}},
        {"", {}},
        {"\n\n    I: -8.0 LUFS\n\n    I: -7.0 LUFS", -8.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summaryValue("I:", c.text), c.value) << c.text;
}

TEST(MinimumPSR, FirstValueOnTheThirtiethFrame) {
    EXPECT_EQ(parseMinimumPSR(frames(29, "-20.0", "-1.0 -2.0")), std::nullopt);
    // The thirtieth frame brings the highest peak, -1.0, in one of its two channels: -1.0 −
    // (-20.0) = 19.0. The earlier frames alone peak at -2.0 and would give 18.0.
    EXPECT_EQ(parseMinimumPSR(frames(29, "-20.0", "-3.0 -2.0") + frameLine("-20.0", "-1.0 -4.0")), 19.0);
    EXPECT_EQ(parseMinimumPSR(frames(40, " -20.0", "-1.0")), 19.0);
}

TEST(MinimumPSR, QuietAndSilentFramesCountButGiveNoValue) {
    EXPECT_EQ(parseMinimumPSR(frames(30, "-20.0", "-inf -inf")), std::nullopt);
    // The loudness limit is exclusive: exactly -70.0 still gives no value.
    EXPECT_EQ(parseMinimumPSR(frames(30, "-70.0", "-1.0")), std::nullopt);
    EXPECT_EQ(parseMinimumPSR(frames(30, "-inf", "-1.0")), std::nullopt);
    // Silence as Debian's build prints it still fills the ring and the count.
    EXPECT_EQ(parseMinimumPSR(frames(29, "-120.7", "-inf -inf") + frameLine("-20.0", "-6.0 -inf")), 14.0);
}

TEST(MinimumPSR, MalformedLinesNeitherFillNorCount) {
    const std::string ignored[] = {
        "[Parsed_ebur128_0 @ 0x1] t: 1 M: -20 S: -20.0 I: -20 LUFS\n",     // no FTPK
        "[Parsed_ebur128_0 @ 0x1] t: 1 M: -20 S: -20.0 FTPK: -1.0 dB\n",   // no dBFS
        "[Parsed_ebur128_0 @ 0x1] t: 1 M: -20 FTPK: -1.0 dBFS\n",          // no S
        "[Parsed_ebur128_0 @ 0x1] t: 1 M: -20 S: loud FTPK: -1.0 dBFS\n",  // S not a number
        "[Parsed_ebur128_0 @ 0x1] t: 1 M: -20 S: -20.0 FTPK: peak dBFS\n", // no numeric peak
        "[Parsed_ebur128_0 @ 0x1] t: 1 M: -20 S:\n",                       // no S token
        "[Parsed_ebur128_0 @ 0x55ec43094d00] Summary:\n",                  // summary opener
        "[Parsed_volume_0 @ 0x1] t: 1 M: -20 S: -20.0 FTPK: 0.0 dBFS\n",   // other filter
    };
    // Twenty-nine good frames come first, so a single wrongly counted line would be the thirtieth
    // and produce a value.
    for (const std::string& line : ignored)
        EXPECT_EQ(parseMinimumPSR(frames(29, "-20.0", "-1.0") + line), std::nullopt) << line;
}

TEST(MinimumPSR, RingHoldsExactlyTheLastThirtyFrames) {
    // A loud first peak is seen by frame 30 and gone by frame 31; only those two frames are above -70.
    const std::string early = frameLine("-80.0", "0.0") + frames(28, "-80.0", "-10.0");
    // Frame 30 still sees the first peak: 0.0 − (-20.0) = 20.0.
    EXPECT_EQ(parseMinimumPSR(early + frameLine("-20.0", "-10.0")), 20.0);
    // Frame 31 pushes that peak out, leaving -10.0 − (-20.0) = 10.0, which is below 20.0 and
    // becomes the minimum.
    EXPECT_EQ(parseMinimumPSR(early + frameLine("-20.0", "-10.0") + frameLine("-20.0", "-10.0")), 10.0);
}

TEST(MinimumPSR, NumbersReadInCommaDecimalLocale) {
    const test::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.isActive());
    // Fractions matter here: -1.25 + 20.5 = 19.25, while a reader that stopped at the point would
    // get -1 + 20 = 19.
    EXPECT_EQ(parseMinimumPSR(frames(30, "-20.5", "-1.25 -2.0")), 19.25);
    EXPECT_EQ(summaryValue("I:", summary), -14.2);
}

} // namespace
} // namespace tonwick
