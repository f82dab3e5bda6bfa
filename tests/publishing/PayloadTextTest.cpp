/*
 * Checks how text is prepared for the payload: it is cut to a limit counted in Unicode scalars,
 * then control and format characters are removed, then white space at the ends is trimmed. The
 * order matters, since characters that later disappear have already used up part of the limit.
 * Removal on its own and the splitting of bytes into hexadecimal strings are tested separately.
 */
#include "publishing/PayloadText.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

// Takes a view and not a single character, because an emoji outside the basic plane is two UTF-16
// units.
QString repeated(QStringView unit, qsizetype count) {
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += unit;
    return text;
}

TEST(PayloadText, CleaningCountsScalarsRemovesControlsAndTrims) {
    const QString grinning = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    // For "\t\tabc" with a limit of 3, the cut leaves "\t\ta" and removal leaves "a"; removing
    // first would have given "abc". For "ab   cd" with a limit of 4, the cut leaves "ab" and two
    // spaces, which are then trimmed.
    const Case cases[] = {
        {"cut to the limit", repeated(u"a", 3000), 2048, repeated(u"a", 2048)},
        {"a leading tab counts towards the limit, then goes", u'\t' + repeated(u"b", 2047), 2048,
         repeated(u"b", 2047)},
        {"the limit applies before removal", QStringLiteral("\t\tabc"), 3, QStringLiteral("a")},
        {"only spaces become empty", QStringLiteral("     "), 2048, QString()},
        {"a combining accent is its own scalar", QStringLiteral("e\u0301e\u0301"), 3,
         QStringLiteral("e\u0301e")},
        {"a scalar outside the basic plane counts once", repeated(grinning, 3), 2, repeated(grinning, 2)},
        {"zero-width joiner inside an emoji sequence", QString::fromUcs4(U"\U0001F469\u200D\U0001F4BB"), 2048,
         QString::fromUcs4(U"\U0001F469\U0001F4BB")},
        {"format and C1 controls", QStringLiteral("\uFEFFso\u00ADft\u0085\u0080 \u200B"), 2048,
         QStringLiteral("soft")},
        {"line breaks inside are removed, separators at the ends trimmed",
         QStringLiteral("\u2028\u00A0 A\r\nB\u3000C \u2029"), 2048, QStringLiteral("AB\u3000C")},
        {"white space inside is kept", QStringLiteral(" Side A  B "), 2048, QStringLiteral("Side A  B")},
        {"cut through the middle of a trailing space run", QStringLiteral("ab   cd"), 4,
         QStringLiteral("ab")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanedPayloadText(c.text, c.limit), c.expected) << c.name;
}

TEST(PayloadText, RemovingControlCharactersKeepsEverythingElseInOrder) {
    // The space at the end stays, because this function removes characters but doesn't trim.
    // QStringLiteral takes its length from the literal, so the leading NUL is part of the input.
    EXPECT_EQ(removingControlCharacters(QStringLiteral("\u0000a\u001Fb\u007F c\u200E\u2060 ")),
              QStringLiteral("ab c "));
}

TEST(PayloadText, HexByteStringsAreZeroPaddedLowerCase) {
    EXPECT_EQ(hexByteStrings(QByteArray::fromHex("000fa0ff")), (QStringList{"00", "0f", "a0", "ff"}));
}

} // namespace
} // namespace tonwick
