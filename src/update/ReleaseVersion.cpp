/*
 * Parses dotted versions into four numbers and orders them part by part from the left, so "1.10"
 * is newer than "1.9" and "1.2" equals "1.2.0".
 */
#include "update/ReleaseVersion.h"

#include <QList>

#include <limits>

namespace tonwick {

std::optional<ParsedVersion> parseVersion(QStringView text) {
    ParsedVersion version{};
    qsizetype count = 0;
    for (const QStringView part : text.split(u'.')) {
        // The count is tested before the write below, so a fifth part never indexes past the
        // array.
        if (count == static_cast<qsizetype>(version.size()) || part.isEmpty())
            return std::nullopt;
        std::int64_t number = 0;
        for (const QChar character : part) {
            if (character < u'0' || character > u'9')
                return std::nullopt;
            const int digit = character.unicode() - u'0';
            // Tests before multiplying, since signed overflow is undefined: after
            // 922337203685477580 a final 7 still fits, an 8 is refused.
            if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                return std::nullopt;
            number = number * 10 + digit;
        }
        version[static_cast<std::size_t>(count++)] = number;
    }
    return version;
}

bool isNewerVersion(const ParsedVersion& release, const ParsedVersion& installed) {
    return installed < release;
}

} // namespace tonwick
