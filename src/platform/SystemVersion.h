#pragma once
// The version of the running system that bundles name as their minimum: the GNU C library's, such as "2.36".

#include <QString>

namespace tonwick {

QString runningSystemVersion();

} // namespace tonwick
