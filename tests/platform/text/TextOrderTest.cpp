/*
 * Checks how texts are ordered and searched: by code point, by the rules of a locale, through
 * precomputed sort keys, and by folding away case and accents. Much of it compares two routes to
 * one answer: the localized order against Qt's collator, sort keys against direct comparison, and
 * table folding against the Unicode data. Some tests go through the default locale, which they may
 * change themselves, while others build an order for a named locale and do not depend on the
 * default.
 */
#include "platform/text/TextOrder.h"
#include "support/EnglishLocale.h"

#include <QCollator>
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <vector>

namespace tonwick {
namespace {

using TextOrderTest = test::EnglishLocaleTest;

// Reduces a comparison result to -1, 0 or 1, since two comparisons may agree on the order and
// still return different magnitudes. For 7 this is 1 - 0 = 1, for -3 it is 0 - 1 = -1.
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
    // Plain code point order: "B" (66) comes before "a" (97), "é" (233) after "f" (102), and
    // "Track 10" before "Track 2" because the digit 1 is below 2. A text that is a prefix of
    // another comes first.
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
    // In the "disc" pair 9 and 09 are the same number and the case of the D is ignored, so the
    // trailing b decides.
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
    // By code points the first two checks would come out the other way round: "Track 10" before
    // "Track 2", and "Banana" before "apple".
    QLocale::setDefault(QLocale::c());
    EXPECT_LT(localizedStandardCompare(u"Track 2", u"Track 10"), 0);
    EXPECT_LT(localizedStandardCompare(u"apple", u"Banana"), 0);
    EXPECT_EQ(localizedStandardCompare(u"ABC", u"abc"), 0);
}

TEST_F(TextOrderTest, FollowsLaterChangesOfTheLocale) {
    // Swedish sorts "ä" after "z"; German sorts it with "a".
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_LT(localizedStandardCompare(u"ä", u"z"), 0);
    // The same call has to change its answer after this, so an order kept from the call above must
    // not be reused once the default locale differs.
    QLocale::setDefault(QLocale("sv_SE"));
    EXPECT_GT(localizedStandardCompare(u"ä", u"z"), 0);
}

// Texts that trip up simple orders: digit runs, case, composed and decomposed accents, characters the
// collation ignores (a soft hyphen, a zero-width space), punctuation, scripts, the empty text.
const char* const trickyTexts[] = {
    "",           "\u00AD",   " ",        "a",        "A",       "\u00E1",  "a\u0301", "b",
    "Track 2",    "track 10", "Track 02", "Track 2b", "\u00E4",  "z",       "\u00DF",  "ss",
    "10",         "9",        "-1",       "\u00C6",   "\u01C5",  "I\u0307", "\u0130",  "\u65E5\u672C",
    "\U0001F600", "x\u200By", "xy",       "Live 2",   "Live 10", "live 2 "};

QLocale orderLocale(const char* name) {
    // The std::string makes this compare characters; == between two const char pointers would
    // compare addresses.
    return name == std::string("C") ? QLocale::c() : QLocale(QString::fromLatin1(name));
}

TEST_F(TextOrderTest, OrdersAsQtsNumericCaseInsensitiveCollator) {
    // "C" is left out because Qt's own collator goes by code points there, so it cannot serve as
    // the reference.
    for (const char* name : {"en_US", "de_DE", "sv_SE", "fr_FR", "tr_TR", "ja_JP"}) {
        const LocalizedStandardOrder order(orderLocale(name));
        QCollator collator(orderLocale(name));
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (const char* a : trickyTexts)
            for (const char* b : trickyTexts)
                EXPECT_EQ(sign(order.compare(QString::fromUtf8(a), QString::fromUtf8(b))),
                          sign(collator.compare(QString::fromUtf8(a), QString::fromUtf8(b))))
                    << name << ": " << a << " vs " << b;
    }
}

TEST_F(TextOrderTest, SortKeysOrderAsTheComparisonOrAsTheCollation) {
    for (const char* name : {"en_US", "sv_SE", "C"}) {
        const LocalizedStandardOrder order(orderLocale(name));
        QCollator collator(orderLocale(name));
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The same texts get keys in three lists. The first two differ in how the empty text is
        // keyed: in one it must order as compare() orders it, in the other as the collation's own
        // keys do. The third receives copies of the first.
        LocalizedSortKeys first, collated, copied;
        for (const char* text : trickyTexts) {
            // Keys are addressed by position, so appending in the order of trickyTexts is what
            // makes key i belong to text i in the checks below.
            order.appendSortKey(QString::fromUtf8(text), first, EmptyTextKey::first);
            order.appendSortKey(QString::fromUtf8(text), collated, EmptyTextKey::collated);
        }
        // Copies from last to first. The index is unsigned, so it is tested before it is
        // decremented: the body sees size - 1 down to 0, and the loop ends without wrapping
        // around.
        for (std::size_t i = first.size(); i-- > 0;)
            copied.appendCopy(first, i);
        const std::size_t count = std::size(trickyTexts);
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = 0; j < count; ++j) {
                const QString a = QString::fromUtf8(trickyTexts[i]);
                const QString b = QString::fromUtf8(trickyTexts[j]);
                EXPECT_EQ(sign(first.compare(i, j)), sign(order.compare(a, b)))
                    << name << ": " << trickyTexts[i] << " vs " << trickyTexts[j];
                // The copies are in reverse, so text i sits at count - 1 - i: of the 30 texts,
                // text 0 is at 29. A copied key must therefore order the same at a different
                // position.
                EXPECT_EQ(sign(copied.compare(count - 1 - i, count - 1 - j)), sign(first.compare(i, j)));
                // The collation's own key order, which Qt's collator keys have; in the C locale Qt's keys are
                // code points, and the root collation's keys order as the comparison does.
                const int collation = name == std::string("C")
                                          ? sign(order.compare(a, b))
                                          : sign(collator.sortKey(a).compare(collator.sortKey(b)));
                EXPECT_EQ(sign(collated.compare(i, j)), collation)
                    << name << ": " << trickyTexts[i] << " vs " << trickyTexts[j];
            }
        }
    }
}

TEST_F(TextOrderTest, WorksOnOtherThreads) {
    // The async policy guarantees another thread; the default policy could defer the call and run
    // it on this thread inside get().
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
    // Both sides are folded before the search: "Straße" and "STRASSE" both become "strasse", so a
    // fold may be longer than its text. "rosa" fails although "ros" matches, as the whole term
    // must be found.
    const Case cases[] = {
        {"Antonín Dvořák", "dvorak", true},     {"Dvorak", "DVOŘÁK", true},     {"Straße", "STRASSE", true},
        {"Cafe\xCC\x81 del Mar", "café", true}, // decomposed é in the text, composed in the term
        {"Brahms op. 98", "op.", true},         {"Brahms op. 98", "99", false}, {"Sigur Rós", "rosa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localizedStandardContains(QString::fromUtf8(c.text), QString::fromUtf8(c.term)), c.expected)
            << c.text << " / " << c.term;
}

TEST(Containment, LatinTextsFoldAsTheUnicodeDataFoldsThem) {
    // Latin texts take a table of each unit's fold. U+0370, a letter beyond the table, sends a whole text
    // through the Unicode data instead, and adds its own fold at the end.
    const QString beyond = QStringLiteral("\u0370");
    const QString beyondFolded = foldForContainment(beyond);
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The
    // generator's sequence is set by the C++ standard, and taking remainders avoids the
    // distributions, whose results vary between libraries.
    std::mt19937 random(7);
    std::vector<char16_t> units;
    // Adds each of the 880 units below U+0370 once. The loop after it adds ten chosen units four
    // more times, for 920 in all, so marks and awkward folds turn up more often next to other
    // letters.
    for (char16_t unit = 0; unit < 0x370; ++unit)
        units.push_back(unit);
    // More marks, and the units whose folds are longer or leave the range.
    for (int i = 0; i < 4; ++i)
        for (char16_t unit : {u'\u0301', u'\u0308', u'\u0345', u'\u0344', u'\u00DF', u'\u0130', u'\u00B5',
                              u'\u0149', u'\u01F0', u'\u0390'})
            units.push_back(unit);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Lengths run from 1 to 12, short enough for many different neighbours and long enough for
        // several marks in a row.
        const int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
            text += QChar(units[random() % units.size()]);
        // For "É" the left side is "e" followed by the fold of U+0370, and the right side folds
        // both characters in one call.
        EXPECT_EQ(foldForContainment(text) + beyondFolded, foldForContainment(text + beyond))
            << text.toStdString();
    }
    // The text already in the target must survive: the fold is added after it.
    QString appended = QStringLiteral("kept ");
    appendFoldedForContainment(u"Dvořák", appended);
    EXPECT_EQ(appended, QStringLiteral("kept dvorak"));
}

TEST(Containment, FoldedFormIsStableForPlainAscii) {
    EXPECT_EQ(foldForContainment(u"Hello World 42"), QStringLiteral("hello world 42"));
    EXPECT_EQ(foldForContainment(u"ÉCOLE"), QStringLiteral("ecole"));
}

} // namespace
} // namespace tonwick
