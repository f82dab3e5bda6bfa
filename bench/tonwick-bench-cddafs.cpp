// Reading a whole CD track through the audio-CD file system, from a BIN/CUE image mounted by the real
// tonwick-cddafs helper, 128 KiB at a time as the CD analysis copies it. Each pass opens the file afresh, so
// the kernel drops its cached pages and every byte comes from the helper.

#include "support/AudioFixtures.h"
#include "support/CddaMount.h"
#include "support/DiscImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace tonwick {
namespace {

constexpr qint64 chunkBytes = 131072;

QByteArray noiseTrack(const QString& folder, int seconds) {
    const QString path = folder + "/track.pcm";
    test::makeAudioFixture(path, test::lavfi(QString("anoisesrc=duration=%1:amplitude=0.3").arg(seconds)) +
                                     QStringList{"-ac", "2", "-ar", "44100", "-f", "s16le"});
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray samples = file.readAll();
    file.remove();
    return samples;
}

void BM_ReadTrackThroughMount(benchmark::State& state) {
    QTemporaryDir folder;
    const test::DiscImage image = test::writeDiscImage(
        folder.path(), "disc", {{noiseTrack(folder.path(), static_cast<int>(state.range(0)))}});
    test::CddaMount mount(image.cuePath, folder.path() + "/mnt");
    const QString track = mount.mountPoint() + "/1 Audio Track.aiff";
    const qint64 size = 54 + image.trackBytes[0].size();
    std::vector<char> buffer(chunkBytes);
    for (auto _ : state) {
        QFile file(track);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            state.SkipWithError("cannot open the track");
            break;
        }
        qint64 total = 0;
        for (qint64 read; (read = file.read(buffer.data(), chunkBytes)) > 0;)
            total += read;
        if (total != size) {
            state.SkipWithError("the track was not read whole");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
// A five-minute track: 52.9 MB.
BENCHMARK(BM_ReadTrackThroughMount)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace tonwick

BENCHMARK_MAIN();
