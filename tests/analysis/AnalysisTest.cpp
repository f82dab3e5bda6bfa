/*
 * Runs the audio analysis on files generated for the tests and checks reports, progress, error
 * texts and cancellation. Most tests share a fixture with a temporary folder: make() writes a file
 * there, inspect() expects a report, and failure() turns the expected exceptions into text that
 * can be compared. Both start a new InspectorProcess from the application bundle in the build
 * folder, so that bundle must be built first. After each fixture test the temporary folder is
 * searched for leftover logs. The last fixture test drives the coroutine analyze() on the event
 * loop instead of calling inspectFile() directly.
 */
#include "analysis/Analysis.h"

#include "support/QtPrinters.h"

#include "platform/UserFacingError.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/json/JsonCoding.h"
#include "platform/work/Cancellation.h"
#include "support/AudioFixtures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace tonwick {
namespace {

using test::lavfi;
using test::makeAudioFixture;

const QString unavailable = "This music file is unavailable. Reconnect its location and try again.";
const QString formatUnreadable = "The file’s audio format could not be read.";

Bundle buildBundle() {
    return Bundle(test::buildFolder() + "/Tonwick.app");
}

// Hashes the file with Qt directly, so the report's fingerprint is compared with a value that did
// not come from the analysis.
QString sha256(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Hidden files are listed too, so a log with a leading dot in its folder entry flags is not
// skipped by the default filter.
QStringList leftoverLogs() {
    return QDir(test::temporaryFolder()).entryList({"qorvel-inspector-*"}, QDir::Files | QDir::Hidden);
}

class Analysis : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // Runs after failed and cancelled analyses as well, so the log must be gone on those paths
    // too, not just after a report.
    void TearDown() override {
        EXPECT_TRUE(leftoverLogs().isEmpty()) << leftoverLogs().join(", ").toStdString();
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QString make(const QString& name, const QStringList& arguments) const {
        makeAudioFixture(path(name), arguments);
        return path(name);
    }

    // Clears the recorded fractions first, so progress holds those of the latest call alone. An
    // exception from the analysis is not caught and fails the test.
    AudioAuthenticity::FileAnalysis inspect(const QString& file, std::optional<QString> format = std::nullopt,
                                            std::optional<double> duration = std::nullopt) {
        InspectorProcess process(buildBundle());
        progress.clear();
        auto result = inspectFile(QUrl::fromLocalFile(file), format, duration, process,
                                  [this](double fraction) { progress.push_back(fraction); });
        // A finished analysis must not leave its child process attached.
        EXPECT_FALSE(process.hasChild());
        return result;
    }

    // The UserFacingError text, "cancelled", or "no error".
    QString failure(const QUrl& url, const std::function<void(InspectorProcess&, double)>& onProgress = {}) {
        // The process is passed to the callback so that a test can cancel it from inside a
        // progress report. Exceptions other than the two caught below pass through and fail the
        // test.
        InspectorProcess process(buildBundle());
        try {
            inspectFile(url, std::nullopt, std::nullopt, process, [&](double fraction) {
                if (onProgress)
                    onProgress(process, fraction);
            });
        } catch (const UserFacingError& error) {
            return error.message();
        } catch (const CancellationError&) {
            return "cancelled";
        }
        EXPECT_FALSE(process.hasChild());
        return "no error";
    }
    QString failure(const QString& file) { return failure(QUrl::fromLocalFile(file)); }

    QTemporaryDir folder;
    std::vector<double> progress;
};

TEST_F(Analysis, MeasuresAStereoFlac) {
    const QString file =
        make("tone.flac", lavfi("aevalsrc=0.125*sin(2*PI*1000*t)|0.125*sin(2*PI*1000*t):s=44100:d=10") +
                              QStringList{"-sample_fmt", "s16"});
    // Taken before the analysis, so the report must carry the stamp of the file as it was when the
    // work began.
    const auto stampBefore = readFileStatus(file).stamp;
    const auto analysis = inspect(file);
    const AudioAuthenticity& report = analysis.report;
    EXPECT_EQ(report.codec, "FLAC");
    EXPECT_EQ(report.sampleRate, 44100);
    EXPECT_EQ(report.bitDepth, "16-bit");
    EXPECT_EQ(report.channels, 2);
    EXPECT_FALSE(report.decodedDSD);
    EXPECT_FALSE(report.assessedCutoff);
    EXPECT_EQ(report.fingerprint, sha256(file));
    EXPECT_EQ(report.fileStamp, stampBefore);
    EXPECT_NEAR(analysis.duration, 10.0, 1.0 / 44100);
    // A 1 kHz sine at 1/8 of full scale in both channels.
    ASSERT_TRUE(report.integratedLoudness && report.truePeak && report.loudnessRange);
    // A peak of 0.125 is 20·log10(0.125) = −18.06 dB. The RMS of a sine lies 3.01 dB lower, and
    // summing two equal channels adds 3.01 dB again, so loudness and true peak come out alike.
    EXPECT_NEAR(*report.integratedLoudness, -18.1, 0.3);
    EXPECT_NEAR(*report.truePeak, -18.1, 0.3);
    EXPECT_NEAR(*report.loudnessRange, 0.0, 0.5);
    ASSERT_TRUE(report.trackDynamics);
    // Peak and loudness are level with each other throughout a steady tone, so their ratio is
    // about 0 dB.
    EXPECT_NEAR(report.trackDynamics->minimumPSR.value(), 0.0, 0.5);
    EXPECT_EQ(report.trackDynamics->classicDR, 0);
    ASSERT_TRUE(report.spectrum);
    // The count fits bands of 250 Hz up to the Nyquist frequency: 22050 / 250 = 88.2, cut to 88.
    // Band 4 then begins at 1000 Hz, where the tone lies, and as the strongest band it reads 0 dB.
    EXPECT_EQ(report.spectrum->decibels.size(), 88u);
    EXPECT_EQ(report.spectrum->decibels[4], 0.0);
    EXPECT_EQ(report.spectrum->nyquist, 22050);
    EXPECT_FALSE(report.spectrum->possibleSourceRate);
    ASSERT_TRUE(report.measuredAt);
    EXPECT_NEAR(report.measuredAt->secondsSinceReferenceDate, Timestamp::now().secondsSinceReferenceDate, 60);
    EXPECT_NO_THROW(report.toJson().dump());

    // The last two reports are the fixed steps 0.96 and 1.0; at least one more must come before
    // them, or the loop below would check nothing.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[progress.size() - 2], 0.96);
    EXPECT_EQ(progress.back(), 1.0);
    // Leaves out the two final steps. The earlier reports stay at or below 0.95 and rise by at
    // least 0.02, which limits how often a caller is told.
    for (std::size_t i = 0; i + 2 < progress.size(); ++i) {
        EXPECT_LE(progress[i], 0.95);
        if (i > 0) {
            EXPECT_GE(progress[i], progress[i - 1] + 0.02);
        }
    }
}

TEST_F(Analysis, FormatsAndTheirRecordFields) {
    const QStringList sine = lavfi("sine=frequency=1000:duration=4:sample_rate=48000");
    const QString wav = make("source.wav", sine);
    // The last argument is false here: no correction file is involved, so the hybrid file can be
    // analyzed. With true, the ErrorTexts test expects a refusal.
    test::makeHybridWavPack(path("hybrid.wv"), wav, false);
    test::writeDsfFixture(path("tone.dsf"), 2, 3.5);
    struct Case {
        QString file;
        QString codec;
        std::optional<QString> bitDepth;
        bool assessedCutoff;
        std::size_t bands;
    };
    // The cutoff is assessed for the lossless files at 48 kHz and above, but not for the 44.1 kHz
    // file, MP3, hybrid WavPack or DSD. Band counts follow the decoded rate: 24000 / 250 = 96,
    // 48000 / 250 = 192, and 88200 / 250 = 352.8, cut to 352. MP3 has no bit depth to report.
    const Case cases[] = {
        {make("a.flac", sine + QStringList{"-c:a", "flac", "-sample_fmt", "s32"}), "FLAC", "24-bit", true,
         96},
        {make("b.flac", sine + QStringList{"-ar", "96000", "-c:a", "flac", "-sample_fmt", "s32"}), "FLAC",
         "24-bit", true, 192},
        {make("c.wav", sine + QStringList{"-ar", "44100", "-c:a", "pcm_s16le"}), "PCM", "16-bit", false, 88},
        {make("d.wav", sine + QStringList{"-c:a", "pcm_f32le"}), "PCM", "32-bit float", true, 96},
        {make("e.wv", sine + QStringList{"-c:a", "wavpack"}), "WavPack", "16-bit", true, 96},
        {make("f.m4a", sine + QStringList{"-c:a", "alac"}), "ALAC", "16-bit", true, 96},
        {make("g.mp3", sine + QStringList{"-c:a", "libmp3lame"}), "MP3", std::nullopt, false, 96},
        {path("hybrid.wv"), "WavPack Hybrid", "16-bit", false, 96},
        {path("tone.dsf"), "DSD64", "1-bit", false, 352},
    };
    for (const Case& c : cases) {
        const auto report = inspect(c.file).report;
        EXPECT_EQ(report.codec, c.codec) << c.file.toStdString();
        EXPECT_EQ(report.bitDepth, c.bitDepth) << c.file.toStdString();
        EXPECT_EQ(report.assessedCutoff, c.assessedCutoff) << c.file.toStdString();
        // An assertion, because the next line dereferences the spectrum; the other checks let the
        // loop go on to the next format.
        ASSERT_TRUE(report.spectrum) << c.file.toStdString();
        EXPECT_EQ(report.spectrum->decibels.size(), c.bands) << c.file.toStdString();
        EXPECT_TRUE(report.integratedLoudness) << c.file.toStdString();
    }
}

TEST_F(Analysis, HugeFloatSamplesGiveAReportThatCanBeSaved) {
    // Both amplitudes fit a 32-bit float, whose largest value is about 3.4e38, but their squares,
    // 1e60 and 1e76, do not. JSON has no infinity or NaN, so sums that overflow must not reach the
    // report.
    for (const QString amplitude : {"1e30", "1e38"}) {
        const QString file = make("huge-" + amplitude + ".wav",
                                  lavfi("aevalsrc=" + amplitude + "*sin(2*PI*1100*t):s=48000:d=3") +
                                      QStringList{"-c:a", "pcm_f32le"});
        const auto report = inspect(file).report;
        EXPECT_NO_THROW(report.toJson().dump()) << amplitude.toStdString();
        // The report may omit the spectrum for such samples. If there is one, the 1100 Hz tone
        // must still top band 4, which spans 1000 to 1250 Hz.
        if (report.spectrum) {
            EXPECT_EQ(report.spectrum->decibels[4], 0.0) << amplitude.toStdString();
        }
    }
}

TEST_F(Analysis, DsdIsDecodedAt176400) {
    test::writeDsfFixture(path("tone.dsf"), 2, 3.5, 1000, 0.3);
    const auto analysis = inspect(path("tone.dsf"));
    const auto& report = analysis.report;
    EXPECT_EQ(report.codec, "DSD64");
    // The report keeps the rate of the DSD stream, 64 · 44100 = 2822400, while the spectrum
    // follows the decoded audio: 2822400 / 16 = 176400, with a Nyquist frequency of 88200.
    EXPECT_EQ(report.sampleRate, 2822400);
    EXPECT_TRUE(report.decodedDSD);
    EXPECT_FALSE(report.assessedCutoff);
    EXPECT_EQ(report.spectrum->nyquist, 88200);
    EXPECT_NEAR(analysis.duration, 3.5, 0.05);
    // 0.3 of full scale: about −10.5 dBFS true peak.
    EXPECT_NEAR(report.truePeak.value(), -10.5, 0.5);
    EXPECT_TRUE(report.trackDynamics->classicDR);
}

TEST_F(Analysis, LoudnessNeedsEnoughAudio) {
    struct Case {
        QString source;
        bool loudness, range;
    };
    // Loudness is gated in blocks of 0.4 s, so 0.3 s gives none; the range rests on windows of 3
    // s, so 2 s gives loudness only and 3.5 s gives both. Silence is long enough, but falls below
    // the absolute gate of −70 LUFS.
    const Case cases[] = {
        {"sine=frequency=1000:duration=0.3", false, false},
        {"sine=frequency=1000:duration=2", true, false},
        {"sine=frequency=1000:duration=3.5", true, true},
        {"anullsrc=sample_rate=44100:channel_layout=stereo:duration=4", false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The index names the files l0.flac to l3.flac in the order of the table.
        const auto report = inspect(make(QString("l%1.flac").arg(index++), lavfi(c.source))).report;
        EXPECT_EQ(report.integratedLoudness.has_value(), c.loudness) << c.source.toStdString();
        EXPECT_EQ(report.loudnessRange.has_value(), c.range) << c.source.toStdString();
    }
    // This is the silent file of the fourth row, so moving the rows changes what is checked here.
    const auto silence = inspect(path("l3.flac")).report;
    EXPECT_FALSE(silence.spectrum);
    EXPECT_FALSE(silence.trackDynamics->classicDR);
}

TEST_F(Analysis, SourceRateOfAnUpsampledFile) {
    // Noise made at 44.1 kHz has nothing above 22050 Hz, so after resampling to 96 kHz the upper
    // part of the spectrum is empty, which points to the source rate. The soxr resampler needs an
    // ffmpeg built with libsoxr.
    const QString upsampled =
        make("up.flac",
             lavfi("anoisesrc=color=pink:sample_rate=44100:duration=8:amplitude=0.5") +
                 QStringList{"-af", "aresample=96000:resampler=soxr", "-c:a", "flac", "-sample_fmt", "s32"});
    // The counterpart: white noise made at 96 kHz fills the spectrum up to 48000 Hz, so no lower
    // source rate may be suggested.
    const QString native =
        make("full.flac", lavfi("anoisesrc=color=white:sample_rate=96000:duration=8:amplitude=0.5") +
                              QStringList{"-c:a", "flac", "-sample_fmt", "s32"});
    const auto up = inspect(upsampled).report;
    ASSERT_TRUE(up.assessedCutoff && up.spectrum);
    EXPECT_EQ(up.spectrum->possibleSourceRate, 44100.0);
    const auto full = inspect(native).report;
    ASSERT_TRUE(full.spectrum);
    EXPECT_FALSE(full.spectrum->possibleSourceRate);
}

TEST_F(Analysis, CallerFormatAndDurationForDiscTracks) {
    const QString wav = make("track.wav", lavfi("sine=frequency=1000:duration=4:sample_rate=48000"));
    test::makeHybridWavPack(path("track.wv"), wav, true);
    // The caller's format replaces the header test, so the correction file does not matter.
    const auto analysis = inspect(path("track.wv"), "PCM", 8.0);
    EXPECT_EQ(analysis.report.codec, "PCM");
    // The file lasts 4 s although the caller said 8.0: the result holds the measured duration, not
    // the one passed in.
    EXPECT_NEAR(analysis.duration, 4.0, 0.01);
    ASSERT_GE(progress.size(), 2u);
    // Progress is measured against the caller's duration, so decoding 4 of 8 s ends near 0.5 and
    // the next report jumps to 0.96.
    for (std::size_t i = 0; i + 2 < progress.size(); ++i)
        EXPECT_LE(progress[i], 0.51);
    EXPECT_EQ(progress[progress.size() - 2], 0.96);
}

TEST_F(Analysis, ErrorTexts) {
    const QString wav = make("w.wav", lavfi("sine=duration=1:sample_rate=48000"));
    test::makeHybridWavPack(path("corrected.wv"), wav, true);
    // Opening for writing creates the file, and the temporary object closes it at once, leaving 0
    // bytes.
    QFile(path("empty.flac")).open(QIODevice::WriteOnly);
    QFile garbage(path("text.mp3"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    struct Case {
        QUrl url;
        QString text;
    };
    // The generated files are made while the table is built. The rows go from addresses that give
    // no usable file, through content whose format cannot be read, to readable formats that the
    // analysis itself turns down.
    const Case cases[] = {
        {QUrl("https://example.com/a.flac"), unavailable},
        {QUrl::fromLocalFile(path("missing.flac")), unavailable},
        {QUrl::fromLocalFile(folder.path()), "Choose an audio file."},
        {QUrl::fromLocalFile(path("text.mp3")),
         "This file couldn’t be analyzed. Check that the file is readable and try again."},
        // The prober names the container's codec with a rate and channel count of 0.
        {QUrl::fromLocalFile(path("empty.flac")), formatUnreadable},
        {QUrl::fromLocalFile(make("image.png", lavfi("color=c=red:s=16x16") + QStringList{"-frames:v", "1"})),
         formatUnreadable},
        {QUrl::fromLocalFile(make("low.wav", lavfi("sine=duration=1:sample_rate=4000"))), formatUnreadable},
        {QUrl::fromLocalFile(
             make("wide.wav", {"-f", "s16le", "-ar", "8000", "-ac", "33", "-t", "1", "-i", "/dev/zero"})),
         formatUnreadable},
        {QUrl::fromLocalFile(make("fast.wav", lavfi("sine=duration=0.5:sample_rate=1000000"))),
         "This sample rate is outside the analysis range."},
        {QUrl::fromLocalFile(make("empty.wav", lavfi("sine=duration=1") + QStringList{"-t", "0"})),
         "No analysis could be read from this file."},
        {QUrl::fromLocalFile(path("corrected.wv")),
         "This WavPack file uses a separate correction file that the decoder cannot apply."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.url), c.text) << c.url.toString().toStdString();

    QFile unreadable(path("locked.flac"));
    ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
    unreadable.close();
    // Clearing the permissions after closing leaves a file that exists but cannot be opened, which
    // must read the same as a missing one.
    unreadable.setPermissions(QFileDevice::Permissions());
    // Root reads every file; the case only holds for an ordinary user.
    if (::access(QFile::encodeName(unreadable.fileName()).constData(), R_OK) != 0) {
        EXPECT_EQ(failure(unreadable.fileName()), unavailable);
    }
}

// TMPDIR on a small file system filled to the last byte, for as long as the object lives.
class FullTemporaryFolder {
public:
    FullTemporaryFolder()
        : path_(test::testRoot() + "/full-tmp")
        , previous_(qgetenv("TMPDIR")) {
        // The mount point must exist before mount runs.
        QDir().mkpath(path_);
        mounted_ = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tonwick-full", path_}) == 0;
        // Without the mount, the loop below would fill the real disk, so the constructor stops
        // here and leaves TMPDIR alone; the test asks mounted().
        if (!mounted_)
            return;
        QFile filler(path_ + "/filler");
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            // QFile buffers writes, so write() alone could succeed on a full disk; flush() passes
            // each block on and ends the loop once there is no room.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        qputenv("TMPDIR", QFile::encodeName(path_));
    }
    ~FullTemporaryFolder() {
        // TMPDIR is restored before the unmount, so nothing is directed to a path that is going
        // away.
        qputenv("TMPDIR", previous_);
        if (mounted_)
            QProcess::execute("umount", {path_});
        // After the unmount, which takes the filler with it, only the mount point is left to
        // remove.
        QDir(path_).removeRecursively();
    }
    bool mounted() const { return mounted_; }

private:
    QString path_;
    QByteArray previous_;
    bool mounted_ = false;
};

TEST_F(Analysis, AFullTemporaryFolderIsAFileSystemError) {
    // Made before the temporary folder fills up; the fixture's own folder was also created earlier
    // and lies outside the small file system.
    const QString file = make("tone.flac", lavfi("sine=duration=2"));
    const FullTemporaryFolder full;
    ASSERT_TRUE(full.mounted()) << "mounting a tmpfs needs root";
    InspectorProcess process(buildBundle());
    // Only filesystem_error is caught: a UserFacingError would blame the audio file for a full
    // disk, and it fails the test.
    try {
        inspectFile(QUrl::fromLocalFile(file), std::nullopt, std::nullopt, process, [](double) {});
        ADD_FAILURE() << "the analysis succeeded without room for its log";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_space_on_device) << error.what();
    }
    EXPECT_FALSE(process.hasChild());
}

TEST_F(Analysis, FileChangedDuringAnalysis) {
    const QString file = make("tone.flac", lavfi("sine=duration=3"));
    const QString text =
        failure(QUrl::fromLocalFile(file), [&, done = false](InspectorProcess&, double) mutable {
            // The flag lets only the first report change the file. The lambda is mutable so that
            // the flag lasts from one report to the next.
            if (std::exchange(done, true))
                return;
            QFile change(file);
            ASSERT_TRUE(change.open(QIODevice::Append));
            // Three bytes after the audio data are enough: the decoder can still read the tone,
            // but the file is no longer the one the analysis began with.
            change.write("tag");
        });
    EXPECT_EQ(text, "The file changed during analysis. Reopen the inspector to try again.");
}

TEST_F(Analysis, CancellationAtEachStage) {
    const QString file = make("tone.flac", lavfi("sine=duration=20"));
    InspectorProcess before(buildBundle());
    // Cancelling before the start must hold: the later inspectFile call throws instead of
    // beginning afresh.
    before.cancel();
    EXPECT_THROW(inspectFile(QUrl::fromLocalFile(file), std::nullopt, std::nullopt, before, [](double) {}),
                 CancellationError);
    // Cancelled at the first progress report, while ffmpeg is still decoding.
    EXPECT_EQ(failure(QUrl::fromLocalFile(file), [](InspectorProcess& process, double) { process.cancel(); }),
              "cancelled");
    // Cancelled at the end of decoding: the fingerprint refuses its first chunk.
    EXPECT_EQ(failure(QUrl::fromLocalFile(file),
                      [](InspectorProcess& process, double fraction) {
                          // Compares exactly with the fixed step that follows decoding; if that
                          // value changes, the process is never cancelled here and the result is
                          // "no error".
                          if (fraction == 0.96)
                              process.cancel();
                      }),
              "cancelled");
}

TEST(CodecDisplayName, NamesAndTheWavPackHeader) {
    QTemporaryDir folder;
    const auto write = [&](const QString& name, QByteArray bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    };
    // A WavPack block header is 32 bytes long and starts with "wvpk". Its flags are a
    // little-endian field at offset 24, where bit 0x08 marks hybrid mode.
    QByteArray header(32, '\0');
    header.replace(0, 4, "wvpk");
    QByteArray hybrid = header;
    hybrid[24] = 0x08;
    QByteArray wrongMagic = hybrid;
    wrongMagic[0] = 'x';
    struct Case {
        QString codec;
        QUrl url;
        double rate;
        QString name;
    };
    // For DSD the rate counts bytes of 8 one-bit samples: 352800 · 8 = 2822400 = 64 · 44100 gives
    // DSD64, and twice that DSD128. A wrong magic or a header of 31 bytes falls back to plain
    // "WavPack", even with the hybrid bit set.
    const Case cases[] = {
        {"dsd_lsbf_planar", {}, 352800, "DSD64"},
        {"dsd_msbf", {}, 705600, "DSD128"},
        {"pcm_s24le", {}, 96000, "PCM"},
        {"flac", {}, 44100, "FLAC"},
        {"wavpack", write("plain.wv", header), 44100, "WavPack"},
        {"wavpack", write("hybrid.wv", hybrid), 44100, "WavPack Hybrid"},
        {"wavpack", write("magic.wv", wrongMagic), 44100, "WavPack"},
        {"wavpack", write("short.wv", hybrid.left(31)), 44100, "WavPack"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecDisplayName(c.codec, c.url, c.rate), c.name) << c.codec.toStdString();
    // A file that cannot be opened is an error, unlike a header that is short or foreign.
    EXPECT_THROW(codecDisplayName("wavpack", QUrl::fromLocalFile(folder.filePath("none.wv")), 44100),
                 std::system_error);
}

// Runs analyze to its end on the event loop.
struct Outcome {
    std::optional<AudioAuthenticity::FileAnalysis> analysis;
    bool cancelled = false;
    // Set last, after either result, so a test that waits for it can read the other two fields.
    bool done = false;
};

// The arguments are taken by value, as the coroutine outlives the call that starts it; outcome is
// a reference and must live until done is set. A QCoro task starts at once, so callers need not
// await it.
QCoro::Task<> collect(QUrl url, std::shared_ptr<InspectorProcess> process, AnalysisProgress progress,
                      std::stop_token token, Outcome& outcome) {
    try {
        // An exception other than CancellationError leaves done false, and the waiting test fails
        // at its time limit.
        outcome.analysis = co_await analyze(url, std::nullopt, std::nullopt, process, progress, token);
    } catch (const CancellationError&) {
        outcome.cancelled = true;
    }
    outcome.done = true;
}

TEST_F(Analysis, AnalyzeRunsOnTheQueueAndStopsThroughItsToken) {
    const QString file = make("tone.flac", lavfi("sine=duration=20"));
    const QUrl url = QUrl::fromLocalFile(file);

    Outcome finished;
    collect(
        url, std::make_shared<InspectorProcess>(buildBundle()), [](double) {}, {}, finished);
    // qWaitFor keeps the event loop running, which the coroutine needs in order to resume on this
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.done; }, 60000));
    ASSERT_TRUE(finished.analysis);
    EXPECT_EQ(finished.analysis->report.fingerprint, sha256(file));

    std::stop_source early;
    early.request_stop();
    Outcome skipped;
    // Held here as well as by the coroutine, so its cancelled state can still be read after the
    // run.
    auto process = std::make_shared<InspectorProcess>(buildBundle());
    collect(
        url, process, [](double) {}, early.get_token(), skipped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return skipped.done; }, 60000));
    EXPECT_TRUE(skipped.cancelled);
    EXPECT_TRUE(process->isCancelled());

    std::stop_source during;
    Outcome stopped;
    // The stop is requested on this thread once the decoder reports progress.
    collect(
        url, std::make_shared<InspectorProcess>(buildBundle()),
        [&during](double) {
            // The progress callback runs on the worker, so the request is posted to the
            // application's thread. Later reports post it again, which has no effect on a source
            // already stopped.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&during] { during.request_stop(); });
        },
        during.get_token(), stopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.done; }, 60000));
    EXPECT_TRUE(stopped.cancelled);
}

} // namespace
} // namespace tonwick
