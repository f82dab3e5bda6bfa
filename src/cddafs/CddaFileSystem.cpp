/*
 * Answers the FUSE calls for a read-only folder that holds the table of contents and one AIFF file
 * per audio track. indexOf turns a path into an index, open stores that index in the file handle,
 * and read works from the handle without seeing the path again. The table of contents is served
 * from memory, while track bytes come from the disc through the shared sectors_. Both open and
 * read ask discGone before giving data, so a disc once found changed gives -EIO from then on,
 * while names and attributes still answer.
 */
#include "cddafs/CddaFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tonwick::cddafs {
namespace {

// Both are below zero so that they can't clash with a file: 0 is the table of contents and n from
// 1 up is tracks_[n - 1].
constexpr int rootIndex = -1;
constexpr int missingIndex = -2;
// Nothing on a mounted disc ever changes, so the kernel may keep names and attributes as long as it likes.
constexpr double attributeLifetimeSeconds = 86400;

// Usable only inside a FUSE call, since fuse_get_context describes the request being handled.
CddaFileSystem& current() {
    return *static_cast<CddaFileSystem*>(fuse_get_context()->private_data);
}

} // namespace

// sectors_ refers to *source_, so source_ has to be declared before it in the class: members are
// initialised in declaration order, whatever the order of this list.
CddaFileSystem::CddaFileSystem(std::string tableOfContents, std::vector<AudioTrackFile> tracks,
                               std::unique_ptr<SectorSource> source)
    : tableOfContents_(std::move(tableOfContents))
    , tracks_(std::move(tracks))
    , source_(std::move(source))
    , sectors_(*source_)
    , mountTime_(std::time(nullptr)) {}

int CddaFileSystem::indexOf(const char* path) const {
    if (std::strcmp(path, "/") == 0)
        return rootIndex;
    if (path[0] != '/')
        return missingIndex;
    const char* name = path + 1;
    if (tableOfContentsName == std::string_view(name))
        return 0;
    for (std::size_t index = 0; index < tracks_.size(); ++index)
        if (tracks_[index].name() == name)
            return static_cast<int>(index) + 1;
    return missingIndex;
}

int CddaFileSystem::getattr(const char* path, struct stat* attributes) const {
    const int index = indexOf(path);
    if (index == missingIndex)
        return -ENOENT;
    // Clears the fields that are not set below, so that they reach the kernel as zeros.
    std::memset(attributes, 0, sizeof *attributes);
    attributes->st_uid = getuid();
    attributes->st_gid = getgid();
    attributes->st_atime = attributes->st_mtime = attributes->st_ctime = mountTime_;
    if (index == rootIndex) {
        attributes->st_mode = S_IFDIR | 0555;
        attributes->st_nlink = 2;
        return 0;
    }
    attributes->st_mode = S_IFREG | 0444;
    attributes->st_nlink = 1;
    attributes->st_size =
        static_cast<off_t>(index == 0 ? tableOfContents_.size() : tracks_[index - 1].size());
    return 0;
}

int CddaFileSystem::readdir(const char* path, void* buffer, fuse_fill_dir_t fill) const {
    const int index = indexOf(path);
    if (index == missingIndex)
        return -ENOENT;
    if (index != rootIndex)
        return -ENOTDIR;
    // An offset of 0 tells FUSE that the whole listing comes in one call, which is why the offset
    // given to readdir can be ignored.
    for (const char* name : {".", "..", tableOfContentsName})
        fill(buffer, name, nullptr, 0, fuse_fill_dir_flags{});
    for (const AudioTrackFile& track : tracks_)
        fill(buffer, track.name().c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

// Latched: after the first change the source isn't asked again, so a later "unchanged" can't bring
// the files back.
bool CddaFileSystem::discGone() {
    if (!discGone_ && source_->mediaChanged())
        discGone_ = true;
    return discGone_;
}

int CddaFileSystem::open(const char* path, fuse_file_info* info) {
    const int index = indexOf(path);
    if (index == missingIndex)
        return -ENOENT;
    if (index == rootIndex)
        return -EISDIR;
    if (discGone())
        return -EIO;
    // Saves read the search by name; the index stays right because the list of tracks doesn't
    // change.
    info->fh = static_cast<std::uint64_t>(index);
    return 0;
}

int CddaFileSystem::read(std::uint64_t index, char* buffer, std::size_t size, off_t offset) {
    // Tested before the casts below, which would turn a negative offset into a huge unsigned one.
    if (offset < 0)
        return -EINVAL;
    if (discGone())
        return -EIO;
    if (index == 0) {
        const auto start = static_cast<std::size_t>(offset);
        if (start >= tableOfContents_.size())
            return 0;
        // start is below the size here, so the subtraction can't wrap. With 1000 bytes stored, a
        // read of 4096 at offset 900 gives 100.
        const std::size_t count = std::min(size, tableOfContents_.size() - start);
        std::memcpy(buffer, tableOfContents_.data() + start, count);
        return static_cast<int>(count);
    }
    try {
        const std::size_t count =
            tracks_[index - 1].read(sectors_, static_cast<std::uint64_t>(offset), {buffer, size});
        // A disc exchanged during the read may have given some of these sectors.
        return discGone() ? -EIO : static_cast<int>(count);
    } catch (const SectorReadError&) {
        return -EIO;
    }
}

const fuse_operations& CddaFileSystem::operations() {
    // Built once, on the first call. The lambdas capture nothing, so they convert to the plain
    // function pointers of the table and reach the object through current().
    static const fuse_operations operations = [] {
        fuse_operations table{};
        table.init = [](fuse_conn_info*, fuse_config* config) -> void* {
            config->entry_timeout = attributeLifetimeSeconds;
            config->attr_timeout = attributeLifetimeSeconds;
            config->negative_timeout = attributeLifetimeSeconds;
            // FUSE makes this return value the private_data of later calls, so the same object has
            // to be handed back for current() to keep working.
            return &current();
        };
        table.getattr = [](const char* path, struct stat* attributes, fuse_file_info*) {
            return current().getattr(path, attributes);
        };
        table.readdir = [](const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                           fuse_readdir_flags) { return current().readdir(path, buffer, fill); };
        table.open = [](const char* path, fuse_file_info* info) { return current().open(path, info); };
        table.read = [](const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info* info) {
            return current().read(info->fh, buffer, size, offset);
        };
        return table;
    }();
    return operations;
}

} // namespace tonwick::cddafs
