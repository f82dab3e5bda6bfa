/*
 * Cleans text by converting it to UTF-32, cutting it to a limit, dropping control and format
 * characters and, for payload fields, trimming both ends. Both cleaning functions share the first
 * three steps through one helper; hexByteStrings is independent of them.
 */
#include "publishing/PayloadText.h"

#include <QChar>

#include <algorithm>
#include <string>

namespace tonwick {
namespace {

bool isControlCharacter(char32_t scalar) {
    const auto category = QChar::category(scalar);
    // Format characters include the zero-width joiner, so an emoji joined from several parts falls
    // into its separate parts.
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isWhiteSpaceOrLineBreak(char32_t scalar) {
    if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85)
        return true;
    const auto category = QChar::category(scalar);
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The first `limit` scalars without their control characters.
std::u32string limitedScalarsWithoutControls(QStringView text, qsizetype limit) {
    // Counting in UTF-32 means the cut cannot split a surrogate pair: an emoji outside the basic
    // plane counts as one.
    std::u32string scalars = text.toString().toStdU32String();
    // The min keeps resize from padding short text with NUL characters, and a negative limit
    // counts as zero.
    scalars.resize(std::min(scalars.size(), static_cast<std::size_t>(std::max<qsizetype>(limit, 0))));
    std::erase_if(scalars, isControlCharacter);
    return scalars;
}

} // namespace

QString removingControlCharacters(QStringView text) {
    // The size in UTF-16 units is never below the number of scalars, so nothing is cut here.
    const std::u32string scalars = limitedScalarsWithoutControls(text, text.size());
    return QString::fromStdU32String(scalars);
}

QString cleanedPayloadText(QStringView text, qsizetype limit) {
    // The cut comes before the trimming, and removed characters are not made up from later text: "
    // ab cd" with limit 4 is cut to " ab " and gives "ab".
    const std::u32string scalars = limitedScalarsWithoutControls(text, limit);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isWhiteSpaceOrLineBreak(scalars[begin]))
        ++begin;
    while (end > begin && isWhiteSpaceOrLineBreak(scalars[end - 1]))
        --end;
    return QString::fromUcs4(scalars.data() + begin, static_cast<qsizetype>(end - begin));
}

QStringList hexByteStrings(QByteArrayView bytes) {
    QStringList strings;
    strings.reserve(bytes.size());
    // Without the unsigned cast a negative char would be sign-extended, and 0xFF would print as
    // "ffffffff" instead of "ff".
    for (const char byte : bytes)
        strings.append(QString::asprintf("%02x", static_cast<unsigned char>(byte)));
    return strings;
}

} // namespace tonwick
