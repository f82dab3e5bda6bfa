/*
 * Checks two ways of ordering text and one way of searching it. Scalar order compares code points
 * and ignores the locale; the localized order follows the default QLocale, reads digits as numbers
 * and ignores case; containment folds case and diacritics before it searches. The default locale
 * is shared by the whole process, so the tests of the localized order run in a fixture for it.
 */
#include "platform/TextOrder.h"
#include "support/EnglishLocale.h"

#include <gtest/gtest.h>

#include <future>

namespace tonwick {
namespace {

using TextOrderTest = test::EnglishLocaleTest;

// Only the sign of a comparison result has a meaning, so 5 becomes 1 - 0 = 1 and -3 becomes 0 - 1
// = -1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(ScalarOrder, ComparesCodePointsNotUtf16Units) {
    const QString halfwidth = QString(QChar(0xFF61));
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // In UTF-16 the emoji's lead surrogate (0xD83D) sorts before 0xFF61; by scalar value it comes after.
    EXPECT_TRUE(scalarOrderLess(halfwidth, emoji));
    EXPECT_FALSE(scalarOrderLess(emoji, halfwidth));

    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Digits count as plain characters here: "Track 10" comes before "Track 2" because "1" is less
    // than "2". Likewise "é" (U+00E9) comes after "f" (U+0066).
    const Case cases[] = {{"B", "a", -1},    {"Track 10", "Track 2", -1},
                          {"ab", "abc", -1}, {"abc", "abc", 0},
                          {"é", "f", 1},     {"", "a", -1}};
    for (const Case& c : cases) {
        const auto order = compareScalarOrder(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        const int result = order < 0 ? -1 : order > 0 ? 1 : 0;
        EXPECT_EQ(result, c.expected) << c.a << " vs " << c.b;
    }
}

TEST_F(TextOrderTest, LocalizedOrderIsNumericAndCaseInsensitive) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // In the "disc 9" case, 09 has the same value as 9 and case does not count, so the trailing
    // "b" decides.
    const Case cases[] = {{"Track 2", "Track 10", -1},
                          {"apple", "Banana", -1},
                          {"Live", "live", 0},
                          {"disc 9", "Disc 09b", -1},
                          {"b", "A", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(sign(localizedStandardCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected)
            << c.a << " vs " << c.b;
}

TEST_F(TextOrderTest, CLocaleUsesTheRootCollationNotCodePoints) {
    QLocale::setDefault(QLocale::c());
    // Code point order would give the opposite answer for this pair and the next, so these checks
    // tell the two orders apart.
    EXPECT_LT(localizedStandardCompare(u"Track 2", u"Track 10"), 0);
    EXPECT_LT(localizedStandardCompare(u"apple", u"Banana"), 0);
    EXPECT_EQ(localizedStandardCompare(u"ABC", u"abc"), 0);
}

TEST_F(TextOrderTest, FollowsLaterChangesOfTheLocale) {
    // Swedish sorts "ä" after "z"; German sorts it with "a".
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_LT(localizedStandardCompare(u"ä", u"z"), 0);
    // The locale changes between two calls in one process, so a collator kept from the first call
    // must not serve the second.
    QLocale::setDefault(QLocale("sv_SE"));
    EXPECT_GT(localizedStandardCompare(u"ä", u"z"), 0);
}

TEST_F(TextOrderTest, WorksOnOtherThreads) {
    // The async policy forces a new thread, so the comparison cannot lean on something prepared
    // only for the main thread.
    auto result =
        std::async(std::launch::async, [] { return localizedStandardCompare(u"Live 2", u"Live 10"); });
    EXPECT_LT(result.get(), 0);
}

TEST(Containment, IgnoresCaseAndDiacritics) {
    struct Case {
        const char* text;
        const char* term;
        bool expected;
    };
    // Folding turns "ß" into "ss", which is why "STRASSE" is found. "Rós" folds to "ros", so the
    // longer "rosa" is not.
    const Case cases[] = {
        {"Antonín Dvořák", "dvorak", true},     {"Dvorak", "DVOŘÁK", true},     {"Straße", "STRASSE", true},
        {"Cafe\xCC\x81 del Mar", "café", true}, // decomposed é in the text, composed in the term
        {"Brahms op. 98", "op.", true},         {"Brahms op. 98", "99", false}, {"Sigur Rós", "rosa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localizedStandardContains(QString::fromUtf8(c.text), QString::fromUtf8(c.term)), c.expected)
            << c.text << " / " << c.term;
}

TEST(Containment, FoldedFormIsStableForPlainAscii) {
    EXPECT_EQ(foldForContainment(u"Hello World 42"), QStringLiteral("hello world 42"));
    EXPECT_EQ(foldForContainment(u"ÉCOLE"), QStringLiteral("ecole"));
}

} // namespace
} // namespace tonwick
