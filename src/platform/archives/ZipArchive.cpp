/*
 * Lists or unpacks a zip archive from a descriptor the caller keeps open. Both operations rewind
 * it and build a reader, then loop: step to the next header, copy what it says into a ZipEntry,
 * and charge it to a Budget that throws once a limit is passed. Extraction also checks name and
 * type, puts the destination in front of the name and hands the disk writer header, data and
 * finish, in that order. An entry pointer belongs to the reader and holds just until the next
 * header is read.
 */
#include "platform/archives/ZipArchive.h"

#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace tonwick {
namespace {

struct FreeReader {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
// archive_write_free also closes a writer still open, but its result is dropped here, so
// extractZipArchive closes explicitly to learn of a failure.
struct FreeWriter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};
using Reader = std::unique_ptr<archive, FreeReader>;
using Writer = std::unique_ptr<archive, FreeWriter>;

// The handle is null when libarchive could not allocate it. Its error text belongs to the handle,
// so it is copied into the exception before unwinding frees the handle.
[[noreturn]] void fail(archive* handle, const std::string& what) {
    const char* detail = handle ? archive_error_string(handle) : nullptr;
    throw ZipArchiveError(what + (detail ? std::string(": ") + detail : std::string()));
}

// A zip reader over the file from its start, through the central directory as unzip reads it.
Reader openReader(int descriptor) {
    // The offset belongs to the open file and an earlier listing leaves it elsewhere, so each
    // reader rewinds first. A pipe cannot seek and fails here.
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
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(reader, &entry);
    if (result == ARCHIVE_EOF)
        return nullptr;
    if (result < ARCHIVE_WARN)
        fail(reader, "cannot read the archive");
    return entry;
}

ZipEntry describe(archive_entry* entry) {
    ZipEntry result;
    const char* name = archive_entry_pathname(entry);
    result.name = name ? QByteArray(name) : QByteArray();
    if (archive_entry_size_is_set(entry))
        result.size = archive_entry_size(entry);
    // Tested before the file type, since a hard link may also carry the type of a regular file and
    // would then pass the type check in extractZipArchive.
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

// The failures of the disk rather than of the archive: these pass through as file-system errors.
bool isFileSystemFailure(int error) {
    return error == ENOSPC || error == EDQUOT || error == EIO || error == EROFS || error == ENOMEM ||
           error == EMFILE || error == ENFILE;
}

[[noreturn]] void failWriting(archive* writer, const std::string& what, const QByteArray& path) {
    if (const int error = archive_errno(writer); isFileSystemFailure(error))
        throwFileError(what, path, error);
    fail(writer, what + " \"" + path.toStdString() + "\"");
}

[[noreturn]] void refuse(const std::string& why) {
    throw ZipArchiveError(why);
}

// The counts of what was listed or written, against the limits.
class Budget {
public:
    explicit Budget(const ZipLimits& limits)
        : limits_(limits) {}

    void addEntry() {
        if (++entries_ > limits_.entries)
            refuse("the archive holds more than " + std::to_string(limits_.entries) + " entries");
    }

    // `entryTotal` is what the entry holds so far, `added` what joins the archive's total.
    void addBytes(qint64 entryTotal, qint64 added, const QByteArray& name) {
        if (entryTotal > limits_.entrySize)
            refuse("the entry \"" + name.toStdString() + "\" unpacks to more than " +
                   std::to_string(limits_.entrySize) + " bytes");
        total_ += added;
        if (total_ > limits_.totalSize)
            refuse("the archive unpacks to more than " + std::to_string(limits_.totalSize) + " bytes");
    }

private:
    ZipLimits limits_;
    qint64 entries_ = 0;
    qint64 total_ = 0;
};

void copyData(archive* reader, archive* writer, const QByteArray& name, const QByteArray& path,
              Budget& budget) {
    qint64 written = 0;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(reader, &block, &size, &offset);
        if (result == ARCHIVE_EOF)
            return;
        if (result < ARCHIVE_WARN)
            fail(reader, "cannot read \"" + name.toStdString() + "\"");
        // Bytes are counted by where blocks end, so gaps count too. A block of 100 bytes at offset
        // 0 adds 100; one of 50 at offset 300 ends at 350 and adds 250, 200 of them a hole. A
        // block ending below the highest end so far adds 0. The budget is charged before the
        // write, so a block that breaks a limit is not written.
        const qint64 end = static_cast<qint64>(offset) + static_cast<qint64>(size);
        budget.addBytes(std::max(written, end), std::max<qint64>(0, end - written), name);
        written = std::max(written, end);
        // A failed write of the data is only a warning to libarchive.
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            failWriting(writer, "cannot write", path);
    }
}

// Device and inode together identify a folder whatever its path, so a folder swapped for another
// under the same name compares unequal.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The folder itself, a link not followed; none when it is no folder.
std::optional<FolderIdentity> identityOf(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        throwFileError("cannot read the attributes of", path, errno);
    if (!S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{status.st_dev, status.st_ino};
}

} // namespace

// One trailing slash goes first, then each component is checked. "a/b/" becomes "a/b" and passes;
// "/a" and "a//b" split into an empty component and fail, as does "a//", which keeps one slash.
// "/" alone becomes empty and "./" becomes ".", so both are refused.
bool isPlainRelativeName(const QByteArray& name) {
    QByteArray path = name;
    if (path.endsWith('/'))
        path.chop(1);
    if (path.isEmpty())
        return false;
    for (const QByteArray& component : path.split('/')) {
        if (component.isEmpty() || component == "." || component == "..")
            return false;
    }
    return true;
}

std::vector<ZipEntry> listZipArchive(int descriptor, const ZipLimits& limits) {
    const Reader reader = openReader(descriptor);
    Budget budget(limits);
    std::vector<ZipEntry> entries;
    while (archive_entry* entry = nextEntry(reader.get())) {
        budget.addEntry();
        ZipEntry listed = describe(entry);
        // Nothing is unpacked here, so the stated size serves as both the entry's total and its
        // share of the archive's. An entry without one counts only as an entry.
        if (listed.size)
            budget.addBytes(*listed.size, *listed.size, listed.name);
        entries.push_back(std::move(listed));
    }
    return entries;
}

void extractZipArchive(int descriptor, const QByteArray& destination, const ZipLimits& limits) {
    const std::optional<FolderIdentity> folder = identityOf(destination);
    if (!folder)
        throwFileError("cannot extract into", destination, ENOTDIR);
    const Reader reader = openReader(descriptor);
    Writer writer(archive_write_disk_new());
    // Entries carry the absolute destination as a prefix, so the absolute-path refusal of libarchive cannot
    // be used: names are checked here instead, before the prefix is added. Set-id and sticky bits are
    // cleared from each entry before it is written.
    constexpr int options = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                            ARCHIVE_EXTRACT_SECURE_NODOTDOT;
    if (!writer || archive_write_disk_set_options(writer.get(), options) != ARCHIVE_OK)
        fail(writer.get(), "cannot extract the archive");
    Budget budget(limits);
    while (archive_entry* entry = nextEntry(reader.get())) {
        budget.addEntry();
        // Copied before the pathname is rewritten below, so messages and limits keep the stored
        // name.
        const ZipEntry stored = describe(entry);
        const std::string name = stored.name.toStdString();
        if (!isPlainRelativeName(stored.name))
            refuse("the entry \"" + name + "\" has no plain relative name");
        if (stored.kind != ZipEntry::Kind::folder && stored.kind != ZipEntry::Kind::regularFile &&
            stored.kind != ZipEntry::Kind::symbolicLink)
            refuse("the entry \"" + name + "\" is neither a folder, a file nor a symbolic link");
        // Refuses a file by its stated size before it is created. It adds 0 to the total because
        // copyData counts the real bytes; adding both would make a 100-byte file cost 200.
        if (stored.size && stored.kind == ZipEntry::Kind::regularFile)
            budget.addBytes(*stored.size, 0, stored.name);
        const QByteArray path = childPath(destination, stored.name);
        archive_entry_copy_pathname(entry, path.constData());
        // ARCHIVE_EXTRACT_PERM applies the mode in full, so the mask has to come before the header
        // is written: 04755 becomes 0755.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            failWriting(writer.get(), "cannot extract", path);
        copyData(reader.get(), writer.get(), stored.name, path, budget);
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            failWriting(writer.get(), "cannot extract", path);
    }
    // Closing sets the modes and times of the folders.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        failWriting(writer.get(), "cannot finish extracting into", destination);
    // If the path now holds a link or a file, identityOf gives none, which also differs from
    // folder; if it is gone, identityOf throws a file error instead.
    if (identityOf(destination) != folder)
        refuse("the archive replaced the folder it was extracted into");
}

} // namespace tonwick
