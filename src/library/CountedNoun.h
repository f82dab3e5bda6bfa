#pragma once
// The noun of a count in status and issue texts: the singular for exactly one, the plural otherwise.

#include <QString>

namespace tonwick {

inline QString countedNoun(qint64 count, const char* singular, const char* plural) {
    return QString::fromLatin1(count == 1 ? singular : plural);
}

} // namespace tonwick
