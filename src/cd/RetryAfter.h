#pragma once
// Reads a "Retry-After" header value of the lookup service as seconds.

#include <QByteArray>

#include <optional>

namespace tonwick {

// The value when the whole of it reads as a floating-point number by the C library's rules in the C locale,
// without leading white space ("inf" and "nan" included); none otherwise, so an HTTP date gives none.
std::optional<double> parseRetryAfter(const QByteArray& value);

} // namespace tonwick
