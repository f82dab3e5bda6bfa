/*
 * Builds a ZIP archive in memory, with its entries stored uncompressed and their Unix modes kept.
 * The add methods reduce folders, files and links to entries in a list, and finish turns that list
 * into bytes: a local header, name and contents for each entry, then the central directory, then
 * the end record. Finishing changes nothing in the writer, so more entries can be added and finish
 * called again.
 */
#include "support/ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <filesystem>

#include <array>

namespace tonwick::test {
namespace {

// The table holds the effect of eight shifts for each possible byte, built once on first use.
// Empty contents leave the start value untouched, and the final XOR makes it 0, so folders carry
// checksum 0.
std::uint32_t crc32(const QByteArray& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> values{};
        for (std::uint32_t index = 0; index < 256; ++index) {
            std::uint32_t value = index;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            values[index] = value;
        }
        return values;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// ZIP numbers are little-endian: 0x0800 is written as the bytes 00 08. Bits above the lowest
// sixteen are dropped.
void put16(QByteArray& out, std::uint32_t value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

constexpr std::uint32_t utf8Names = 0x0800;
// 1 January 2024, 12:00, in MS-DOS form.
constexpr std::uint32_t dosTime = 12 << 11;
// Years count from 1980 in the upper seven bits, then come four bits of month and five of day: 44,
// 1 and 1 give 0x5821. A fixed date makes equal input give equal archives.
constexpr std::uint32_t dosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;

} // namespace

// The trailing slash is what marks a folder in a ZIP name, so "docs" becomes "docs/".
void ZipWriter::addFolder(const QByteArray& name) {
    addEntry(name.endsWith('/') ? name : name + '/', {}, S_IFDIR | 0755);
}

void ZipWriter::addFile(const QByteArray& name, const QByteArray& contents, bool executable) {
    addEntry(name, contents, S_IFREG | (executable ? 0755 : 0644));
}

// A link's contents are its target path; the S_IFLNK mode tells an extractor to create a link
// instead of a file.
void ZipWriter::addLink(const QByteArray& name, const QByteArray& target) {
    addEntry(name, target, S_IFLNK | 0777);
}

void ZipWriter::addTree(const QString& root, const QByteArray& prefix) {
    addFolder(prefix);
    QDirIterator entries(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QByteArray name = prefix + '/' + QFile::encodeName(QDir(root).relativeFilePath(path));
        const QFileInfo info = entries.fileInfo();
        // Tested before isDir, which follows links: a link to a folder would otherwise be added as
        // a folder. The iterator does not descend into such links either.
        if (info.isSymLink()) {
            // Reads the target as stored in the link, so a relative target stays relative.
            addLink(name,
                    QByteArray::fromStdString(std::filesystem::read_symlink(path.toStdString()).native()));
        } else if (info.isDir()) {
            addFolder(name);
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // Of the file's permissions only the owner's execute bit is kept, so 0700 becomes 0755
            // and 0600 becomes 0644.
            addFile(name, file.readAll(), info.permissions() & QFile::ExeOwner);
        }
    }
}

void ZipWriter::addEntry(const QByteArray& name, const QByteArray& contents, std::uint32_t unixMode) {
    entries_.append({name, contents, unixMode});
}

QByteArray ZipWriter::finish() const {
    QByteArray archive;
    QByteArray directory;
    for (const Entry& entry : entries_) {
        // Taken before the local header is written, since the directory must point at its start. A
        // first entry "a.txt" with 3 bytes of contents takes 30 + 5 + 3 bytes, so the second
        // starts at 38.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const std::uint32_t crc = crc32(entry.contents);
        const auto size = static_cast<std::uint32_t>(entry.contents.size());
        const auto nameSize = static_cast<std::uint32_t>(entry.name.size());

        put32(archive, 0x04034b50);
        for (const std::uint32_t value : {20u, utf8Names, 0u, dosTime, dosDate})
            put16(archive, value);
        // The compressed and the uncompressed size are equal because the contents are stored as
        // they are.
        for (const std::uint32_t value : {crc, size, size})
            put32(archive, value);
        put16(archive, nameSize);
        put16(archive, 0);
        archive += entry.name + entry.contents;

        put32(directory, 0x02014b50);
        // Made by Unix (3), version 3.0, so the external attributes hold the Unix mode.
        for (const std::uint32_t value : {0x031Eu, 20u, utf8Names, 0u, dosTime, dosDate})
            put16(directory, value);
        for (const std::uint32_t value : {crc, size, size})
            put32(directory, value);
        for (const std::uint32_t value : {nameSize, 0u, 0u, 0u, 0u})
            put16(directory, value);
        const std::uint32_t dosFolder = (entry.unixMode & S_IFMT) == S_IFDIR ? 0x10 : 0;
        // The Unix mode fills the upper half and the MS-DOS attributes the lower: a 0644 file
        // gives 0x81A40000, a 0755 folder 0x41ED0010.
        put32(directory, (entry.unixMode << 16) | dosFolder);
        put32(directory, offset);
        directory += entry.name;
    }
    // Measured before the directory is appended, because the end record needs where it starts.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    // The two zeros are disk numbers; the entry count follows twice, for this disk and for the
    // whole archive. Without entries the result is just this 22-byte record, a valid empty
    // archive.
    for (const std::uint32_t value :
         {0u, 0u, static_cast<std::uint32_t>(entries_.size()), static_cast<std::uint32_t>(entries_.size())})
        put16(archive, value);
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

} // namespace tonwick::test
