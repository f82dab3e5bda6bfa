#pragma once
// A small zip writer for test archives: stored entries with Unix modes, so that names, links and entry
// types can be anything a hostile archive might hold.

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace tonwick::test {

class ZipWriter {
public:
    // name is stored as given; folders get a trailing "/" unless they have one.
    void addFolder(const QByteArray& name);
    void addFile(const QByteArray& name, const QByteArray& contents, bool executable = false);
    void addLink(const QByteArray& name, const QByteArray& target);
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
