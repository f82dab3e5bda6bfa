#pragma once
// The format of a publishing key: exactly 64 bytes of UTF-8, each "0"–"9" or "a"–"f". Upper-case digits do
// not count; callers that take a typed key trim and lower-case it first.

#include <QStringView>

namespace tonwick {

bool isValidPublishingKey(QStringView key);

// Whether any UTF-8 byte of the key lies outside "0"–"9" and "a"–"f".
bool containsNonHexDigit(QStringView key);

} // namespace tonwick
