#pragma once
// Receives the file URLs the desktop would open, in place of the desktop itself.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace tonwick::test {

class OpenedUrls : public QObject {
    Q_OBJECT

public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace tonwick::test
