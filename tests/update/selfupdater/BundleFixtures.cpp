/*
 * Writes small application bundles to disk for the tests. writeBundle puts together the property
 * list from the values that are set and hands it, with a stub shell script as executable, to
 * writeBundleFile.
 */
#include "BundleFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tonwick::test {

void writeBundleFile(const QString& root, const QString& relativePath, const QByteArray& bytes,
                     bool executable) {
    const QString path = root + "/" + relativePath;
    // A failed ASSERT returns from this function alone, so writeBundle carries on and still
    // returns its root.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    // The mode is set explicitly, so it does not depend on the umask of the test run.
    QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    ASSERT_TRUE(file.setPermissions(permissions));
}

QString writeBundle(const QString& root, const BundleInfo& info) {
    QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const auto add = [&plist](const char* key, const std::optional<QString>& value) {
        // An empty optional leaves out the key as well, which gives tests a bundle that lacks it.
        if (value)
            plist += QByteArray("    <key>") + key + "</key>\n    <string>" + value->toUtf8() + "</string>\n";
    };
    add("CFBundleExecutable", QString("Tonwick"));
    add("CFBundleIdentifier", info.identifier);
    add("CFBundleShortVersionString", info.version);
    add("LSMinimumSystemVersion", info.minimumSystemVersion);
    plist += "</dict>\n</plist>\n";
    writeBundleFile(root, "Contents/Info.plist", plist);
    writeBundleFile(root, "Contents/MacOS/Tonwick", "#!/bin/sh\nexit 0\n", true);
    return root;
}

} // namespace tonwick::test
