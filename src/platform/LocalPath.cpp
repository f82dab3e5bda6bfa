#include "platform/LocalPath.h"

namespace tonwick {

QByteArray localPathBytes(const QUrl& fileUrl) {
    return QByteArray::fromPercentEncoding(fileUrl.path(QUrl::FullyEncoded).toLatin1());
}

QUrl fileUrlFromPathBytes(const QByteArray& path) {
    QUrl url;
    url.setScheme("file");
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

} // namespace tonwick
