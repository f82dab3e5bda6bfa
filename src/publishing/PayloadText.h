#pragma once
// The text rules of the published payload: a limit in Unicode scalars (code points), then control and
// format characters (general categories Cc and Cf) removed, then white space and line breaks trimmed.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tonwick {

// The text without its Cc and Cf scalars; the others keep their order.
QString removingControlCharacters(QStringView text);

// The first `limit` scalars of the text, cleaned of control characters and trimmed; never longer than the
// limit, and shorter when anything was removed.
QString cleanedPayloadText(QStringView text, qsizetype limit);

// One "%02x" string per byte, for joining into lower-case hexadecimal.
QStringList hexByteStrings(QByteArrayView bytes);

} // namespace tonwick
