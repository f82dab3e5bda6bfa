/*
 * Lists and extracts zip archives with libarchive, reading from a descriptor the caller keeps
 * open. Both operations open a fresh reader, step through the entries with nextEntry and classify
 * each with describe. Extraction checks an entry's name and kind before writing it, then passes
 * header and data to a disk writer. Failures become ZipArchiveError, and entries written before
 * one stay on disk.
 */
#include "platform/ZipArchive.h"

#include "platform/LocalPath.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace tonwick {
namespace {

struct FreeReader {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct FreeWriter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, FreeReader>;
using Writer = std::unique_ptr<archive, FreeWriter>;

// The library's message belongs to the handle, so it is copied into the exception before unwinding
// frees the handle. A null handle, from a failed allocation, leaves only the given text.
[[noreturn]] void fail(archive* handle, const std::string& what) {
    const char* detail = handle ? archive_error_string(handle) : nullptr;
    throw ZipArchiveError(what + (detail ? std::string(": ") + detail : std::string()));
}

// A zip reader over the file from its start, through the central directory as unzip reads it.
Reader openReader(int descriptor) {
    // An earlier pass may have left the shared offset anywhere, so one descriptor can be listed
    // and then extracted. A descriptor that cannot seek, such as a pipe, fails here.
    if (::lseek(descriptor, 0, SEEK_SET) != 0)
        throw ZipArchiveError(std::string("cannot read the archive: ") + std::strerror(errno));
    Reader reader(archive_read_new());
    if (!reader || archive_read_support_format_zip_seekable(reader.get()) != ARCHIVE_OK ||
        archive_read_open_fd(reader.get(), descriptor, 65536) != ARCHIVE_OK)
        fail(reader.get(), "cannot open the archive");
    return reader;
}

// The next entry, or null at the end. A warning (such as a name the locale cannot show) is no failure.
archive_entry* nextEntry(archive* reader) {
    // The entry belongs to the reader and is overwritten by the next call, so callers copy what
    // they keep.
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(reader, &entry);
    if (result == ARCHIVE_EOF)
        return nullptr;
    // Result codes fall with severity, so anything below ARCHIVE_WARN is a failed or fatal read.
    if (result < ARCHIVE_WARN)
        fail(reader, "cannot read the archive");
    return entry;
}

ZipEntry describe(archive_entry* entry) {
    ZipEntry result;
    const char* name = archive_entry_pathname(entry);
    result.name = name ? QByteArray(name) : QByteArray();
    // Tested before the file type, since a hard link can also carry the type of a regular file.
    if (archive_entry_hardlink(entry)) {
        result.kind = ZipEntry::Kind::other;
        return result;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        result.kind = ZipEntry::Kind::folder;
        break;
    case AE_IFREG:
        result.kind = ZipEntry::Kind::regularFile;
        break;
    case AE_IFLNK:
        result.kind = ZipEntry::Kind::symbolicLink;
        if (const char* target = archive_entry_symlink(entry))
            result.linkTarget = target;
        break;
    default:
        result.kind = ZipEntry::Kind::other;
        break;
    }
    return result;
}

// Blocks are written at their own offsets, so gaps between them survive. An entry without data,
// such as a folder, ends at the first read.
void copyData(archive* reader, archive* writer, const std::string& name) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(reader, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return;
        if (result < ARCHIVE_WARN)
            fail(reader, "cannot read " + name);
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            fail(writer, "cannot write " + name);
    }
}

} // namespace

std::vector<ZipEntry> listZipArchive(int descriptor) {
    const Reader reader = openReader(descriptor);
    std::vector<ZipEntry> entries;
    // Entry data is not read here; moving to the next header skips it.
    while (archive_entry* entry = nextEntry(reader.get()))
        entries.push_back(describe(entry));
    return entries;
}

void extractZipArchive(int descriptor, const QByteArray& destination) {
    const Reader reader = openReader(descriptor);
    Writer writer(archive_write_disk_new());
    // Entries carry the absolute destination as a prefix, so the absolute-path refusal of libarchive cannot
    // be used: absolute names are refused here instead, before the prefix is added.
    constexpr int options =
        ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;
    // Names containing ".." and paths leading through a symbolic link are refused by the writer
    // itself, when the header is written. Without ARCHIVE_EXTRACT_PERM the process umask still
    // applies to the stored modes.
    if (!writer || archive_write_disk_set_options(writer.get(), options) != ARCHIVE_OK)
        fail(writer.get(), "cannot extract the archive");
    while (archive_entry* entry = nextEntry(reader.get())) {
        // Copied before the path is replaced below, so error messages show the name as stored.
        const ZipEntry stored = describe(entry);
        const std::string name = stored.name.toStdString();
        if (stored.name.isEmpty() || stored.name.startsWith('/'))
            throw ZipArchiveError("the entry \"" + name + "\" has no relative name");
        // Hard links arrive here as other, and are refused along with devices, pipes and sockets.
        if (stored.kind != ZipEntry::Kind::folder && stored.kind != ZipEntry::Kind::regularFile &&
            stored.kind != ZipEntry::Kind::symbolicLink)
            throw ZipArchiveError("the entry \"" + name +
                                  "\" is neither a folder, a file nor a symbolic link");
        // With the destination "/tmp/out", the entry "a/b.txt" is written to "/tmp/out/a/b.txt".
        archive_entry_copy_pathname(entry, childPath(destination, stored.name).constData());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            fail(writer.get(), "cannot extract \"" + name + "\"");
        copyData(reader.get(), writer.get(), "\"" + name + "\"");
        // Finishing each entry reports errors that surface only once its data is complete, under
        // that entry's name.
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            fail(writer.get(), "cannot extract \"" + name + "\"");
    }
    // Closing sets the modes and times of the folders.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        fail(writer.get(), "cannot finish extracting the archive");
}

} // namespace tonwick
