/*
 * Builds the fixtures as plain text and writes them out as bytes. Track sessions become an XML
 * property list, which libplist can turn into the binary form. Either form can then be handed to
 * the volume builder, which stores the bytes unparsed, so a test may also pass a damaged table of
 * contents. The mountinfo text is independent of the volumes: nothing checks that a listed mount
 * point exists.
 */
#include "support/DiscFixtures.h"

#include <QDir>
#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tonwick::test {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Opening for writing empties an existing file but creates no folders, so the parent folder
    // must already exist. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray integerElement(qint64 value) {
    return "<integer>" + QByteArray::number(value) + "</integer>";
}

// Spaces separate the fields of a mountinfo line, so a raw space in a path would shift the fields
// after it. Each special byte becomes a backslash and three octal digits: a space is 32, octal 40,
// padded to \040, and a backslash becomes \134.
QByteArray escapedMountField(const QByteArray& field) {
    QByteArray escaped;
    for (const char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            escaped += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

QByteArray propertyListXML(const QByteArray& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           root + "\n</plist>\n";
}

QByteArray tableOfContentsXML(const QList<FixtureTocSession>& sessions) {
    QByteArray body = "<dict><key>Format</key><integer>0</integer><key>Sessions</key><array>";
    for (const FixtureTocSession& session : sessions) {
        // Numbers go in as given, with no check of range or order; First Track is 1 for each
        // session. A track {2, 15000, false} gives Data false, Point 2 and Start Block 15000.
        body += "<dict><key>First Track</key>" + integerElement(1) + "<key>Leadout Block</key>" +
                integerElement(session.leadout) + "<key>Track Array</key><array>";
        for (const FixtureTocTrack& track : session.tracks) {
            body += "<dict><key>Data</key>" + QByteArray(track.isData ? "<true/>" : "<false/>") +
                    "<key>Point</key>" + integerElement(track.number) +
                    "<key>Pre-Emphasis Enabled</key><false/><key>Start Block</key>" +
                    integerElement(track.start) + "</dict>";
        }
        body += "</array></dict>";
    }
    body += "</array></dict>";
    return propertyListXML(body);
}

QByteArray binaryPropertyList(const QByteArray& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    // A failed parse shows as a root that is still null.
    if (!root)
        throw std::runtime_error("fixture XML is no property list");
    // Frees the tree on each way out, including the throw below.
    const std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    if (!bytes)
        throw std::runtime_error("cannot write a binary property list");
    // The length is passed because binary property lists contain zero bytes. The array takes its
    // own copy, so libplist's buffer can be freed next.
    const QByteArray binary(bytes, length);
    std::free(bytes);
    return binary;
}

void makeDiscVolume(const QString& folder, const QByteArray& tableOfContents, const QStringList& fileNames) {
    // An existing folder is accepted and not emptied, so files from an earlier call stay in it.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    writeFile(folder + "/.TOC.plist", tableOfContents);
    for (const QString& name : fileNames)
        writeFile(folder + '/' + name, {});
}

void writeMountInfo(const QString& path, const QList<FixtureMount>& mounts) {
    // The root mount has ID 21, which the fixture mounts below name as their parent.
    QByteArray text = "21 1 0:20 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    int id = 100;
    for (const FixtureMount& mount : mounts) {
        ++id;
        // The first mount gets ID 101, also used as its device minor number, so "/mnt/A B" yields
        // "101 21 0:101 / /mnt/A\040B ro,nosuid,nodev - " and then the type. Unlike the root line,
        // these have no optional field before the dash.
        text += QByteArray::number(id) + " 21 0:" + QByteArray::number(id) + " / " +
                escapedMountField(QFile::encodeName(mount.mountPoint)) + " ro,nosuid,nodev - " +
                mount.fileSystemType + " fixture ro,user_id=0,group_id=0\n";
    }
    writeFile(path, text);
}

} // namespace tonwick::test
