/*
 * Copies a CD track into a private temporary folder in blocking, chunked reads and writes, and
 * compares the disc's table of contents with the expected digest before the first byte and after
 * the last. The caller obtains the folder URL, derives the copy's URL from it and hands both to
 * the copy, which creates the folder itself. Failures leave as exceptions and nothing is cleaned
 * up on the way out, so a partial copy stays until the folder is removed with
 * removeTemporaryItem().
 */
#include "library/DiscTrackCopy.h"

#include "cd/TableOfContentsFile.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/files/TemporaryFolder.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <vector>

namespace tonwick {
namespace {

// CD audio: 44,100 frames a second of two 16-bit samples.
constexpr double cdAudioBytesPerSecond = 176400;
// The copy's part of the track's whole progress; the fraction reported here never exceeds it.
constexpr double copyShare = 0.35;

// A table of contents that can't be read counts as a different disc, so an ejected CD and a
// swapped one take the same path in the caller.
bool holdsTheDisc(const InspectorDiscSource& disc) {
    try {
        return tableOfContentsDigest(readTableOfContentsFile(disc.volume)) == disc.digest;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QUrl temporaryDiscTrackFolder() {
    const QString name =
        QStringLiteral("Tonwick-CD-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return fileUrlFromPathBytes(childPath(temporaryFolderPath(), QFile::encodeName(name)) + '/');
}

QUrl temporaryDiscTrackCopy(const QUrl& folder, const InspectorDiscSource::Track& track) {
    const QByteArray name = lastComponent(localPathBytes(track.url));
    const qsizetype dot = name.lastIndexOf('.');
    // A dot in first place starts a hidden name, not an extension: "1 Song.aiff" gives
    // "track.aiff", while ".aiff" and "Song." both give plain "track".
    const QByteArray extension = dot > 0 ? name.mid(dot + 1) : QByteArray();
    return fileUrlFromPathBytes(childPath(withoutTrailingSlashes(localPathBytes(folder)),
                                          extension.isEmpty() ? QByteArray("track") : "track." + extension));
}

void copyDiscTrack(const BlockingAudioWork::Cancellation& cancellation, const InspectorDiscSource& disc,
                   const QUrl& folder, const QUrl& destination, const InspectorDiscSource::Track& track,
                   const std::function<void(double)>& progress) {
    if (!holdsTheDisc(disc))
        throw UserFacingError(QStringLiteral("Insert the original CD."));
    const QByteArray folderPath = withoutTrailingSlashes(localPathBytes(folder));
    // A folder that already exists is an error, so the copy never lands among the files of another
    // run.
    if (!createNewPrivateFolder(folderPath))
        throwFileError("cannot create the folder", folderPath, EEXIST);

    // Declared in this order so that the writer is closed first, then the reader; close errors are ignored.
    FileDescriptor reader;
    FileDescriptor writer;
    const QByteArray copyPath = localPathBytes(destination);
    try {
        writer = createNewFile(copyPath);
    } catch (const std::exception&) {
        throw UserFacingError(QStringLiteral("The temporary CD track couldn’t be created."));
    }
    const QByteArray trackPath = localPathBytes(track.url);
    // Unlike the creation of the copy, a failure to open the track keeps its own file error.
    reader = openForReading(trackPath);

    std::vector<char> chunk(discTrackCopyChunk);
    // The lower bound of one byte keeps the division below defined for a track of zero duration.
    const double expectedBytes = std::max(track.duration * cdAudioBytesPerSecond, 1.0);
    double copied = 0;
    double last = 0;
    for (;;) {
        const std::size_t count = readSome(reader.get(), chunk.data(), chunk.size(), trackPath);
        if (count == 0)
            break;
        cancellation.throwIfCancelled();
        writeAll(writer.get(), QByteArrayView(chunk.data(), static_cast<qsizetype>(count)), copyPath);
        copied += static_cast<double>(count);
        // For a 240-second track 42,336,000 bytes are expected, so a full chunk of 131,072 adds
        // about 0.00108 and the first report comes with the tenth chunk, at about 0.0108. A file
        // longer than expected stays at 0.35.
        const double fraction = std::min(copied * copyShare / expectedBytes, copyShare);
        if (fraction >= last + 0.01) {
            progress(fraction);
            last = fraction;
        }
    }
    // Even a copy read to its end is refused here, since its bytes can't be tied to the expected
    // disc once that disc is gone.
    if (!holdsTheDisc(disc))
        throw UserFacingError(QStringLiteral("The CD was removed while reading this track."));
}

void removeTemporaryItem(const QUrl& url) {
    try {
        removeFolderTree(withoutTrailingSlashes(localPathBytes(url)));
    } catch (const std::exception&) {
        // Whatever is left cannot be removed from here either.
    }
}

} // namespace tonwick
