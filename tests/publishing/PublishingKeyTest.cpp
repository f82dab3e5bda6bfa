/*
 * Runs one table of candidate keys through isValidPublishingKey and containsNonHexDigit, which
 * answer separately: a key of the wrong length is invalid without holding a foreign character.
 */
#include "publishing/PublishingKey.h"

#include <QString>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

TEST(PublishingKey, FormatIs64LowerCaseHexadecimalBytes) {
    const QString valid = QStringLiteral("0123456789abcdef").repeated(4);
    struct Case {
        const char* name;
        QString key;
        bool valid;
        // The row with an upper-case A expects true here, so case alone is enough to make a digit
        // foreign.
        bool nonHex;
    };
    // The last row has 63 UTF-16 units but 62 + 2 = 64 UTF-8 bytes, so a length check on bytes
    // alone would pass it.
    const Case cases[] = {
        {"64 lower-case digits", valid, true, false},
        {"63 characters", valid.left(63), false, false},
        {"65 characters", valid + u'0', false, false},
        {"upper-case digit", QString(valid).replace(10, 1, u'A'), false, true},
        {"non-hex letter", QString(valid).replace(0, 1, u'g'), false, true},
        {"leading space", u' ' + valid.left(63), false, true},
        {"empty", QString(), false, false},
        // 64 UTF-16 units but 65 bytes.
        {"non-ASCII character", valid.left(63) + QStringLiteral("\u00e9"), false, true},
        {"non-ASCII character in 64 bytes", valid.left(62) + QStringLiteral("\u00e9"), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidPublishingKey(c.key), c.valid) << c.name;
        EXPECT_EQ(containsNonHexDigit(c.key), c.nonHex) << c.name;
    }
}

} // namespace
} // namespace tonwick
