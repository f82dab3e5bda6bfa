#pragma once
// Fixture audio-CD volumes made at test time: a folder holding a ".TOC.plist" and empty track files, and a
// mountinfo file that lists such folders under a file-system type. Failures throw std::runtime_error.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tonwick::test {

struct FixtureTocTrack {
    qint64 number = 0;
    qint64 start = 0;
    bool isData = false;
};

struct FixtureTocSession {
    qint64 leadout = 0;
    QList<FixtureTocTrack> tracks;
};

// An XML property list whose root element is the given XML text, e.g. "<dict>…</dict>".
QByteArray propertyListXML(const QByteArray& root);

// The XML ".TOC.plist" of these sessions, with the keys the disc reader needs.
QByteArray tableOfContentsXML(const QList<FixtureTocSession>& sessions);

// The same property list in binary form.
QByteArray binaryPropertyList(const QByteArray& xml);

// Creates the folder with ".TOC.plist" holding the given bytes and one empty file per name.
void makeDiscVolume(const QString& folder, const QByteArray& tableOfContents, const QStringList& fileNames);

struct FixtureMount {
    QString mountPoint;
    QByteArray fileSystemType;
};

// Writes a mountinfo file of these mounts, paths escaped the way the kernel writes them.
void writeMountInfo(const QString& path, const QList<FixtureMount>& mounts);

} // namespace tonwick::test
