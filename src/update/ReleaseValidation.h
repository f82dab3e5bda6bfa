#pragma once
// The checks that make a feed answer a release of this product on the maker's download host.

#include "platform/BuildSettings.h"
#include "update/PublicAppRelease.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace tonwick {

// Decodes the record from the body (JSON errors propagate unchanged) and throws
// QorvelManagedInstallError::invalidRelease at the first failing check, in this order: the version parses;
// the address is a trusted release URL written with the scheme "https"; its host is exactly the download
// host as written, letter case included; its percent-decoded path starts with
// "/utilities/<product>/<version as written>/" and has no "." or ".." segment and no segment that decodes
// to a "/", a backslash or a control character; its last segment ends in ".zip"; the checksum is 64 ASCII
// hexadecimal digits of either case.
PublicAppRelease validateRelease(const QByteArray& body, const QString& product,
                                 std::string_view downloadHost = buildSettings::downloadHost);

} // namespace tonwick
