/*
 * Turns the bytes of a feed answer into a release record and lets it through only after a chain of
 * checks, each ending in the same refusal. The address is examined in two forms: the parsed QUrl
 * for trust and path, and the text from the JSON for the host. The version text that parsed is
 * then required again inside the path, so the record and its archive address must agree.
 */
#include "update/ReleaseValidation.h"

#include "platform/json/JsonCoding.h"
#include "update/ReleaseVersion.h"
#include "update/selfupdater/ArchiveChecksum.h"
#include "update/selfupdater/ReleaseTrust.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QList>

#include <algorithm>

namespace tonwick {
namespace {

// The host exactly as the feed wrote it, empty unless the scheme is written "https": QUrl lower-cases both,
// and the download host must match in case.
QByteArray hostAsWritten(const QByteArray& url) {
    constexpr QByteArrayView scheme = "https://";
    if (!url.startsWith(scheme))
        return {};
    const QByteArray rest = url.mid(scheme.size());
    // Without any delimiter the whole rest is the authority. Otherwise the earliest one ends it,
    // whichever kind it is: "h?x/y" stops at the "?" and gives "h".
    qsizetype end = rest.size();
    for (const char delimiter : {'/', '?', '#'}) {
        const qsizetype found = rest.indexOf(delimiter);
        if (found >= 0)
            end = std::min(end, found);
    }
    QByteArray authority = rest.left(end);
    // A port is cut off before the comparison, so "host:443" yields "host".
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon >= 0)
        authority.truncate(colon);
    return authority;
}

bool isHarmlessSegment(const QByteArray& decoded) {
    if (decoded == "." || decoded == "..")
        return false;
    return std::ranges::none_of(decoded, [](char byte) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters, which would refuse names with non-ASCII UTF-8 text.
        const auto value = static_cast<unsigned char>(byte);
        return value == '/' || value == '\\' || value < 0x20 || value == 0x7f;
    });
}

bool hasReleasePath(const QUrl& url, const QString& product, const QString& version) {
    // Splitting comes before decoding, so an encoded slash stays within its segment: "a%2Fb"
    // decodes to "a/b" there and is refused instead of passing as two segments.
    const QList<QByteArray> segments = url.path(QUrl::FullyEncoded).toLatin1().split('/');
    QByteArray decodedPath;
    for (qsizetype index = 0; index < segments.size(); ++index) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(segments[index]);
        // The path starts with "/", so the first segment is empty.
        if (index > 0 && !isHarmlessSegment(decoded))
            return false;
        decodedPath += (index > 0 ? "/" : "") + decoded;
    }
    // The closing slash makes the version match whole: a record for 1.2 does not accept an archive
    // under "1.20/".
    const QByteArray prefix = ("/utilities/" + product + "/" + version + "/").toUtf8();
    if (!decodedPath.startsWith(prefix))
        return false;
    const QByteArray name = QByteArray::fromPercentEncoding(segments.last());
    // Only the text after the last dot counts, in exact case: "a.zip" passes, "a.zip.exe", "a.ZIP"
    // and a name without a dot do not.
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 && name.mid(dot + 1) == "zip";
}

[[noreturn]] void refuse() {
    throw QorvelManagedInstallError(QorvelManagedInstallError::invalidRelease);
}

} // namespace

PublicAppRelease validateRelease(const QByteArray& body, const QString& product,
                                 std::string_view downloadHost) {
    const json::Json object = json::Json::parse(body.begin(), body.end());
    const PublicAppRelease release = PublicAppRelease::fromJson(object);
    const QByteArray urlAsWritten = json::read<QString>(object, "url").toUtf8();

    if (!parseVersion(release.version))
        refuse();
    if (!QorvelSelfUpdater::isTrustedReleaseURL(release.url))
        refuse();
    const QByteArray host = hostAsWritten(urlAsWritten);
    if (host.isEmpty() || QByteArrayView(host) != QByteArrayView(downloadHost.data(),
                                                                 static_cast<qsizetype>(downloadHost.size())))
        refuse();
    if (!hasReleasePath(release.url, product, release.version))
        refuse();
    if (!QorvelSelfUpdater::isWellFormedSHA256(release.sha256))
        refuse();
    return release;
}

} // namespace tonwick
