#pragma once
// A small zip writer for test archives: stored entries with Unix modes, so that names, links and entry
// types can be anything a hostile archive might hold.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace tonwick::test {

class ZipWriter {
public:
    // name is stored as given; folders get a trailing "/" unless they have one.
    void addFolder(const QByteArray& name);
    void addFile(const QByteArray& name, const QByteArray& contents, bool executable = false);
    void addLink(const QByteArray& name, const QByteArray& target);
    // The folder at root and everything in it, as stored on disk (links as links), named prefix + the path
    // below root; prefix names the folder itself.
    void addTree(const QString& root, const QByteArray& prefix);
    // Any entry: unixMode holds the type bits (for example S_IFIFO) and the permissions.
    void addEntry(const QByteArray& name, const QByteArray& contents, std::uint32_t unixMode);

    // The archive: local entries, central directory, end record.
    QByteArray finish() const;

private:
    struct Entry {
        QByteArray name;
        QByteArray contents;
        std::uint32_t unixMode;
    };
    QList<Entry> entries_;
};

} // namespace tonwick::test
