#include "update/ReleaseVersion.h"

#include <QString>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(ReleaseVersion, ParsesOneToFourDigitPartsPaddedToFour) {
    struct Case {
        const char* text;
        std::optional<ParsedVersion> parsed;
    };
    const Case cases[] = {
        {"2", ParsedVersion{2, 0, 0, 0}},
        {"1.10", ParsedVersion{1, 10, 0, 0}},
        {"3.0.1.7", ParsedVersion{3, 0, 1, 7}},
        {"01.002", ParsedVersion{1, 2, 0, 0}},
        {"9223372036854775807", ParsedVersion{9223372036854775807, 0, 0, 0}},
        {"9223372036854775808", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.4.", std::nullopt},
        {"", std::nullopt},
        {"1.", std::nullopt},
        {".1", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2b", std::nullopt},
        {"v1.2", std::nullopt},
        {"1.-2", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        // Arabic-Indic digit one.
        {"1.\u0661", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseVersion(QString::fromUtf8(c.text)), c.parsed) << c.text;
}

TEST(ReleaseVersion, NewerWhenTheInstalledVersionComesFirst) {
    struct Case {
        const char* release;
        const char* installed;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.0.1", "1.2.0.0", true}, {"1.2.0.0", "1.2.0.0", false}, {"1.1.9.9", "1.2.0.0", false},
        {"1.2", "1.2.0.0", false},    {"1.2.0.0", "1.2", false},     {"1.10", "1.9", true},
        {"2", "1.99.99.99", true},
    };
    for (const Case& c : cases) {
        const auto release = parseVersion(QString::fromUtf8(c.release));
        const auto installed = parseVersion(QString::fromUtf8(c.installed));
        // Both must have parsed, as the next line dereferences them.
        ASSERT_TRUE(release && installed);
        EXPECT_EQ(isNewerVersion(*release, *installed), c.newer) << c.release << " over " << c.installed;
    }
}

} // namespace
} // namespace tonwick
