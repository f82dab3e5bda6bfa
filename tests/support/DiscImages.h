#pragma once
// BIN/CUE disc images made at test time: tracks of 16-bit stereo PCM from ffmpeg (or silence for a data
// track) back to back in one .bin file, each padded to whole 2352-byte sectors, and a cue sheet naming them.

#include <QByteArray>
#include <QList>
#include <QString>

namespace tonwick::test {

struct DiscImageTrack {
    // Little-endian 16-bit stereo samples at 44100 Hz; a data track's bytes are written as they are.
    QByteArray samples;
    bool isData = false;
    bool preEmphasis = false;
};

struct DiscImage {
    QString cuePath;
    QString binPath;
    // Each track's bytes as the image stores them (padded to whole sectors), and its first sector.
    QList<QByteArray> trackBytes;
    QList<int> firstSectors;
    // The sector after the last track.
    int endSector = 0;
};

inline constexpr int discSectorBytes = 2352;

// The PCM of a lavfi source as a CD track holds it, e.g. cdAudio("sine=frequency=440:duration=1.5").
QByteArray cdAudio(const QString& lavfiSource);

// A data track of the given number of sectors.
DiscImageTrack dataTrack(int sectors);

// Writes folder/name.bin and folder/name.cue; a non-empty album title becomes the cue's TITLE (CD-Text).
DiscImage writeDiscImage(const QString& folder, const QString& name, const QList<DiscImageTrack>& tracks,
                         const QString& albumTitle = {});

// The bytes of an AIFF file's sample data: the image's little-endian samples byte-swapped.
QByteArray bigEndianSamples(const QByteArray& littleEndian);

} // namespace tonwick::test
