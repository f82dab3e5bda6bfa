#include "analysis/Analysis.h"

#include "analysis/AudioProbe.h"
#include "analysis/ClassicDR.h"
#include "analysis/Fingerprint.h"
#include "analysis/LoudnessLog.h"
#include "analysis/SampleReader.h"
#include "analysis/Spectrum.h"
#include "analysis/ToolArguments.h"
#include "analysis/ToolRunner.h"
#include "platform/UserFacingError.h"
#include "platform/files/LocalFile.h"
#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"
#include "platform/work/BlockingAudioWork.h"
#include "platform/work/Cancellation.h"
#include "platform/work/WorkQueue.h"

#include <cmath>
#include <string>
#include <vector>

namespace tonwick {
namespace {

// For DSD this replaces the probed rate in the spectrum, the DR block size (3 × 176400 = 529200
// frames) and the conversion of frames to seconds.
constexpr double dsdAnalysisRate = 176400;

// Not returning lets each check below stand as a guard. The text is read as UTF-8 because some
// messages contain a typographic apostrophe.
[[noreturn]] void fail(const char* message) {
    throw UserFacingError(QString::fromUtf8(message));
}

// A decimal integer with an optional sign and nothing else.
std::optional<std::int64_t> parseInteger(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::size_t position = (bytes.startsWith('+') || bytes.startsWith('-')) ? 1 : 0;
    // Catches both an empty text and a lone sign.
    if (position == static_cast<std::size_t>(bytes.size()))
        return std::nullopt;
    // The digits are checked by hand because toLongLong alone would accept surrounding whitespace.
    for (std::size_t i = position; i < static_cast<std::size_t>(bytes.size()); ++i)
        if (bytes[static_cast<qsizetype>(i)] < '0' || bytes[static_cast<qsizetype>(i)] > '9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = bytes.toLongLong(&ok);
    // A number too large for 64 bits leaves ok false and becomes nullopt, not a clamped value.
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::optional<double> parseNumber(const QString& text) {
    return parseLogNumber(text.toStdString());
}

std::optional<QString> bitDepthText(const AudioAuthenticity::AudioStream& stream, bool dsd) {
    if (dsd)
        return QStringLiteral("1-bit");
    std::optional<std::int64_t> bits;
    // The raw sample size is preferred; a missing, malformed or zero value falls through to
    // bits_per_sample. Raw "0" with 16 bits per sample therefore gives "16-bit".
    if (stream.bits_per_raw_sample)
        if (const auto raw = parseInteger(*stream.bits_per_raw_sample); raw && *raw >= 1)
            bits = raw;
    if (!bits && stream.bits_per_sample && *stream.bits_per_sample >= 1)
        bits = stream.bits_per_sample;
    if (!bits)
        return std::nullopt;
    const QString format = stream.sample_fmt.value_or(QString());
    // PCM shows floating point in its codec name, as in pcm_f32le, but WavPack uses one name for
    // both kinds, so its sample format decides.
    const bool floating = stream.codec_name.startsWith("pcm_f") ||
                          (stream.codec_name == "wavpack" && (format == "flt" || format == "fltp"));
    return QString::number(*bits) + "-bit" + (floating ? " float" : "");
}

// The path with its extension replaced by "wvc", byte for byte; a leading dot does not start an extension.
QByteArray correctionFilePath(const QByteArray& path) {
    // Comparing with slash + 1 ignores dots in folder names and a leading dot: "/a.b/song" becomes
    // "/a.b/song.wvc" and "/m/.wv" becomes "/m/.wv.wvc", while "/m/a.wv" becomes "/m/a.wvc".
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    return (dot > slash + 1 ? path.left(dot) : path) + ".wvc";
}

} // namespace

QString codecDisplayName(const QString& codecName, const QUrl& url, double fileRate) {
    // The probed rate counts bytes of eight one-bit samples, so 352800 × 8 / 44100 gives DSD64.
    if (codecName.startsWith("dsd_"))
        return "DSD" + QString::number(static_cast<std::int64_t>(fileRate * 8 / 44100));
    if (codecName.startsWith("pcm_"))
        return QStringLiteral("PCM");
    if (codecName != "wavpack")
        return codecName.toUpper();

    const QByteArray path = localPathBytes(url);
    char header[32];
    // The temporary returned by openForReading lives until this statement ends, which keeps the
    // descriptor open during the read. A file shorter than 32 bytes fails the size test below and
    // counts as plain WavPack.
    const std::size_t filled = readFully(openForReading(path).get(), header, sizeof header, path);
    // Bit 0x08 of the block header's flags word marks hybrid (lossy) mode.
    const bool hybrid =
        filled == sizeof header && std::equal(header, header + 4, "wvpk") && (header[24] & 0x08) != 0;
    return hybrid ? QStringLiteral("WavPack Hybrid") : QStringLiteral("WavPack");
}

namespace {

// The file as the analysis finds it at the start: a readable regular file, and its stamp then.
struct AvailableFile {
    QByteArray pathBytes;
    FileStatus status;
};

AvailableFile availableFile(const QUrl& url) {
    if (!url.isLocalFile())
        fail("This music file is unavailable. Reconnect its location and try again.");
    const QByteArray pathBytes = localPathBytes(url);
    if (!pathIsReadable(pathBytes))
        fail("This music file is unavailable. Reconnect its location and try again.");
    const FileStatus status = readFileStatus(pathBytes);
    if (!status.isRegularFile())
        fail("Choose an audio file.");
    return {pathBytes, status};
}

// The prober's answer with an audio stream whose rate and channel count the analysis takes.
struct ProbedAudio {
    AudioAuthenticity::Probe probe;
    double fileRate = 0;

    const AudioAuthenticity::AudioStream& stream() const { return probe.streams.front(); }
    bool dsd() const { return stream().codec_name.startsWith("dsd_"); }
};

ProbedAudio probeAudio(const std::string& path, InspectorProcess& process) {
    ProbedAudio probed{
        AudioAuthenticity::Probe::decode(runTool("ffprobe", probeArguments(path), process).output)};
    if (probed.probe.streams.empty())
        fail("The file’s audio format could not be read.");
    const auto fileRate = parseNumber(probed.stream().sample_rate);
    if (!fileRate || !(*fileRate >= 8000 && *fileRate <= 2822400) || probed.stream().channels < 1 ||
        probed.stream().channels > 32)
        fail("The file’s audio format could not be read.");
    probed.fileRate = *fileRate;
    return probed;
}

// The codec text, refusing a hybrid WavPack file whose correction file the decoder would not apply.
QString decodableCodec(const std::optional<QString>& format, const ProbedAudio& probed, const QUrl& url,
                       const QByteArray& pathBytes) {
    const QString codec =
        format ? *format : codecDisplayName(probed.stream().codec_name, url, probed.fileRate);
    if (codec == "WavPack Hybrid" && pathExists(correctionFilePath(pathBytes)))
        fail("This WavPack file uses a separate correction file that the decoder cannot apply.");
    return codec;
}

// Seconds that progress is scaled to: the caller's duration, else the prober's, else none (0).
double progressDuration(std::optional<double> duration, const ProbedAudio& probed) {
    if (duration)
        return *duration;
    if (probed.probe.format && probed.probe.format->duration)
        return parseNumber(*probed.probe.format->duration).value_or(0);
    return 0;
}

// Hz: the rate the decoder delivers samples at for measuring.
double analysisRate(const ProbedAudio& probed) {
    const double rate = probed.dsd() ? dsdAnalysisRate : probed.fileRate;
    if (rate > 768000)
        fail("This sample rate is outside the analysis range.");
    return rate;
}

// Whether the spectrum runs the source-rate test: lossless sources measured at 48 kHz or more.
bool assessesCutoff(const ProbedAudio& probed, const QString& codec, double rate) {
    const QString& name = probed.stream().codec_name;
    const bool lossless = name == "flac" || name == "alac" || name == "wavpack" || name.startsWith("pcm_");
    return lossless && codec != "WavPack Hybrid" && rate >= 48000;
}

// Frames per DR block: three seconds, and the customary 132480 at 44.1 kHz.
std::int64_t classicDRBlockSize(double rate) {
    const auto wholeRate = static_cast<std::int64_t>(rate);
    return wholeRate == 44100 ? 132480 : 3 * wholeRate;
}

// The decoder's run: the frames the accumulators read and the loudness filter's log.
struct Decoding {
    std::int64_t frames = 0;
    QByteArray log;
};

Decoding decode(const std::string& path, const ProbedAudio& probed, double rate, double duration,
                InspectorSpectrum& spectrum, InspectorClassicDR& dr, InspectorProcess& process,
                const AnalysisProgress& progress) {
    Decoding decoding;
    decoding.log =
        runToolStreaming("ffmpeg", decodeArguments(path, probed.dsd()), process, [&](ChildOutput& output) {
            decoding.frames = readSamples(output, {.channels = probed.stream().channels,
                                                   .rate = rate,
                                                   .duration = duration,
                                                   .spectrum = spectrum,
                                                   .dr = dr,
                                                   .process = process,
                                                   .progress = progress});
        });
    return decoding;
}

// The loudness filter's summary, refusing a run that decoded nothing or logged no summary.
std::string_view checkedSummary(const Decoding& decoding, std::string_view log) {
    const std::string_view summary = loudnessSummary(log);
    if (decoding.frames <= 0 || summary.find("Integrated loudness:") == std::string_view::npos)
        fail("No analysis could be read from this file.");
    return summary;
}

// The format facts of the record and its integrated loudness, read only from enough loud enough audio.
AudioAuthenticity formatFacts(const QString& codec, const ProbedAudio& probed, bool assessedCutoff,
                              std::string_view summary, double decodedDuration) {
    AudioAuthenticity report;
    report.codec = codec;
    report.sampleRate = probed.dsd() ? probed.fileRate * 8 : probed.fileRate;
    report.bitDepth = bitDepthText(probed.stream(), probed.dsd());
    report.channels = probed.stream().channels;
    report.decodedDSD = probed.dsd();
    report.assessedCutoff = assessedCutoff;
    if (const auto loudness = summaryValue("I:", summary);
        loudness && decodedDuration >= 0.4 && *loudness > -70)
        report.integratedLoudness = loudness;
    return report;
}

// The values taken after the fingerprint, in this order: dynamics, the final progress, the spectrum, the
// loudness range (from three seconds on), the true peak and the date.
void addRemainingValues(AudioAuthenticity& report, std::string_view log, std::string_view summary,
                        InspectorClassicDR& dr, const InspectorSpectrum& spectrum,
                        const AnalysisProgress& progress, double decodedDuration) {
    const auto minimumPSR = parseMinimumPSR(log);
    const auto classicDR = dr.classicDRResult();
    report.trackDynamics = AudioAuthenticity::TrackDynamics{minimumPSR, classicDR};
    progress(1.0);
    report.spectrum = spectrum.spectrumResult();
    if (report.integratedLoudness && decodedDuration >= 3)
        report.loudnessRange = summaryValue("LRA:", summary);
    report.truePeak = summaryValue("Peak:", summary);
    report.measuredAt = Timestamp::now();
}

} // namespace

AudioAuthenticity::FileAnalysis inspectFile(const QUrl& url, const std::optional<QString>& format,
                                            std::optional<double> duration, InspectorProcess& process,
                                            const AnalysisProgress& progress) {
    const AvailableFile file = availableFile(url);
    const std::string path = file.pathBytes.toStdString();
    const ProbedAudio probed = probeAudio(path, process);
    const QString codec = decodableCodec(format, probed, url, file.pathBytes);
    const double scaledDuration = progressDuration(duration, probed);
    const double rate = analysisRate(probed);

    const bool assessedCutoff = assessesCutoff(probed, codec, rate);
    InspectorSpectrum spectrum(probed.stream().channels,
                               assessedCutoff ? InspectorSpectrum::SourceRateTest::run
                                              : InspectorSpectrum::SourceRateTest::skip,
                               rate);
    InspectorClassicDR dr(probed.stream().channels, classicDRBlockSize(rate));
    // The file is hashed while it is decoded. Its outcome is taken after the decode's and the log check's
    // failures, and the file is confirmed unchanged since the stamp above once both are done.
    FingerprintAlongside fingerprint(url, file.status.stamp, [&process] {
        if (process.isCancelled())
            throw CancellationError{};
    });

    const Decoding decoding = decode(path, probed, rate, scaledDuration, spectrum, dr, process, progress);
    const std::string_view log(decoding.log.constData(), static_cast<std::size_t>(decoding.log.size()));
    const std::string_view summary = checkedSummary(decoding, log);
    const double decodedDuration = static_cast<double>(decoding.frames) / rate;

    AudioAuthenticity report = formatFacts(codec, probed, assessedCutoff, summary, decodedDuration);
    report.fileStamp = file.status.stamp;
    report.fingerprint = fingerprint.finish();
    addRemainingValues(report, log, summary, dr, spectrum, progress, decodedDuration);

    AudioAuthenticity::FileAnalysis analysis;
    analysis.report = std::move(report);
    if (probed.probe.format && probed.probe.format->tags)
        analysis.tags = *probed.probe.format->tags;
    analysis.duration = decodedDuration;
    return analysis;
}

QCoro::Task<AudioAuthenticity::FileAnalysis> analyze(QUrl url, std::optional<QString> format,
                                                     std::optional<double> duration,
                                                     std::shared_ptr<InspectorProcess> process,
                                                     AnalysisProgress progress, std::stop_token token) {
    // If the token is already stopped, this cancels at once. Otherwise it runs on the thread that
    // requests the stop, possibly while the queue's thread is using the process. It must stay in
    // scope across the co_await, and its captured shared_ptr keeps the process alive.
    const std::stop_callback cancelProcess(token, [process] { process->cancel(); });
    // A named closure: g++ 12 destroys a lambda written inside the co_await expression twice.
    auto work = [url, format, duration, process, progress](const BlockingAudioWork::Cancellation&) {
        // The flag parameter goes unused because running work is interrupted through the process.
        return inspectFile(url, format, duration, *process, progress);
    };
    co_return co_await BlockingAudioWork::run(inspectionQueue(), token, std::move(work));
}

} // namespace tonwick
