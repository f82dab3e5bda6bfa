/*
 * Asks the loaded C library at run time, not the build's headers.
 */
#include "platform/SystemVersion.h"

#include <gnu/libc-version.h>

namespace tonwick {

QString runningSystemVersion() {
    return QString::fromLatin1(gnu_get_libc_version());
}

} // namespace tonwick
