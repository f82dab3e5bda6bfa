#pragma once
// Copying one audio-CD track to a temporary folder of its own, checking before and after that the disc in
// the drive is still the one that was read, and removing that folder again.

#include "cd/InspectorDiscSource.h"
#include "platform/work/BlockingAudioWork.h"

#include <QUrl>

#include <cstddef>
#include <functional>

namespace tonwick {

// The chunk a copy reads and writes at a time.
inline constexpr std::size_t discTrackCopyChunk = 131072;

// A new folder "Tonwick-CD-<UUID>" in the user's temporary folder (not created here), and the copy's place
// in it: "track" with the track file's extension.
QUrl temporaryDiscTrackFolder();
QUrl temporaryDiscTrackCopy(const QUrl& folder, const InspectorDiscSource::Track& track);

// Copies the track's file to `destination` inside `folder`, which it creates (mode 0700, a new folder only).
// Fails with "Insert the original CD." when the disc's ".TOC.plist" cannot be read or is not the one of
// `disc` before the copy, with "The CD was removed while reading this track." when that is so after it, with
// "The temporary CD track couldn’t be created." when the copy's file cannot be made, with CancellationError
// when the flag is set between a chunk's read and its write, and with the file system's error otherwise.
// Reports 0 … 0.35 of the track's progress in steps of at least 0.01. Blocking; runs on the disc-io queue.
void copyDiscTrack(const BlockingAudioWork::Cancellation& cancellation, const InspectorDiscSource& disc,
                   const QUrl& folder, const QUrl& destination, const InspectorDiscSource::Track& track,
                   const std::function<void(double)>& progress);

// Removes the temporary folder with everything in it; every error is ignored.
void removeTemporaryItem(const QUrl& url);

} // namespace tonwick
