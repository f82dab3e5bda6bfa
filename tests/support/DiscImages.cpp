/*
 * Renders PCM through a temporary file and assembles tracks into a disc image. The growing .bin
 * buffer doubles as the sector counter: each track is padded before it is appended, so the
 * buffer's size always divides evenly into sectors. The cue text and the returned description are
 * filled in the same loop and therefore agree with the bytes. Both files are written only after
 * the last track.
 */
#include "support/DiscImages.h"

#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QUuid>

#include <stdexcept>

namespace tonwick::test {
namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// Minutes, seconds and frames (75 a second) of a sector position, as cue sheets write it.
QString cueTime(int sector) {
    // Sector 10000 is 133 whole seconds and 25 frames, so it gives 02:13:25.
    return QString::asprintf("%02d:%02d:%02d", sector / 75 / 60, sector / 75 % 60, sector % 75);
}

} // namespace

QByteArray cdAudio(const QString& lavfiSource) {
    // The random name keeps calls from overwriting each other's file.
    const QString path =
        temporaryFolder() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".pcm";
    makeAudioFixture(path, lavfi(lavfiSource) + QStringList{"-ac", "2", "-ar", "44100", "-f", "s16le"});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("ffmpeg wrote no PCM");
    const QByteArray samples = file.readAll();
    // The samples are already in memory, and remove() closes the file before deleting it.
    file.remove();
    return samples;
}

DiscImageTrack dataTrack(int sectors) {
    return {QByteArray(sectors * discSectorBytes, '\0'), true, false};
}

DiscImage writeDiscImage(const QString& folder, const QString& name, const QList<DiscImageTrack>& tracks,
                         const QString& albumTitle) {
    // The bytes, first sectors and end sector start empty and are filled in below.
    DiscImage image{folder + "/" + name + ".cue", folder + "/" + name + ".bin", {}, {}, 0};
    QByteArray bin;
    QString cue;
    if (!albumTitle.isEmpty())
        cue += "TITLE \"" + albumTitle + "\"\n";
    // The .bin is named without its folder, so the two files must stay side by side.
    cue += "FILE \"" + name + ".bin\" BINARY\n";
    for (qsizetype index = 0; index < tracks.size(); ++index) {
        const DiscImageTrack& track = tracks[index];
        QByteArray bytes = track.samples;
        // The outer remainder keeps an already whole track from gaining an extra sector. For
        // 264600 bytes the inner remainder is 1176, so 1176 zero bytes are added and the track
        // fills 113 sectors.
        const qsizetype padding = (discSectorBytes - bytes.size() % discSectorBytes) % discSectorBytes;
        bytes.append(padding, '\0');
        // Must be taken before this track is appended, while the buffer still ends where the track
        // begins; the first track starts at sector 0.
        const int first = static_cast<int>(bin.size() / discSectorBytes);
        cue += QString::asprintf("  TRACK %02d %s\n", int(index + 1), track.isData ? "MODE1/2352" : "AUDIO");
        if (track.preEmphasis)
            cue += "    FLAGS PRE\n";
        cue += "    INDEX 01 " + cueTime(first) + "\n";
        bin += bytes;
        image.trackBytes.append(bytes);
        image.firstSectors.append(first);
    }
    image.endSector = static_cast<int>(bin.size() / discSectorBytes);
    writeFile(image.binPath, bin);
    writeFile(image.cuePath, cue.toUtf8());
    return image;
}

QByteArray bigEndianSamples(const QByteArray& littleEndian) {
    QByteArray swapped = littleEndian;
    // Swaps the two bytes of each sample, so 34 12 becomes 12 34. An odd last byte stays as it is,
    // and empty input gives empty output.
    for (qsizetype index = 0; index + 1 < swapped.size(); index += 2)
        std::swap(swapped[index], swapped[index + 1]);
    return swapped;
}

} // namespace tonwick::test
