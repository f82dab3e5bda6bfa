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

constexpr double dsdAnalysisRate = 176400;

[[noreturn]] void fail(const char* message) {
    throw UserFacingError(QString::fromUtf8(message));
}

// A decimal integer with an optional sign and nothing else.
std::optional<std::int64_t> parseInteger(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::size_t position = (bytes.startsWith('+') || bytes.startsWith('-')) ? 1 : 0;
    if (position == static_cast<std::size_t>(bytes.size()))
        return std::nullopt;
    for (std::size_t i = position; i < static_cast<std::size_t>(bytes.size()); ++i)
        if (bytes[static_cast<qsizetype>(i)] < '0' || bytes[static_cast<qsizetype>(i)] > '9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = bytes.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::optional<double> parseNumber(const QString& text) {
    return parseLogNumber(text.toStdString());
}

std::optional<QString> bitDepthText(const AudioAuthenticity::AudioStream& stream, bool dsd) {
    if (dsd)
        return QStringLiteral("1-bit");
    std::optional<std::int64_t> bits;
    if (stream.bits_per_raw_sample)
        if (const auto raw = parseInteger(*stream.bits_per_raw_sample); raw && *raw >= 1)
            bits = raw;
    if (!bits && stream.bits_per_sample && *stream.bits_per_sample >= 1)
        bits = stream.bits_per_sample;
    if (!bits)
        return std::nullopt;
    const QString format = stream.sample_fmt.value_or(QString());
    const bool floating = stream.codec_name.startsWith("pcm_f") ||
                          (stream.codec_name == "wavpack" && (format == "flt" || format == "fltp"));
    return QString::number(*bits) + "-bit" + (floating ? " float" : "");
}

// The path with its extension replaced by "wvc", byte for byte; a leading dot does not start an extension.
QByteArray correctionFilePath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    return (dot > slash + 1 ? path.left(dot) : path) + ".wvc";
}

} // namespace

QString codecDisplayName(const QString& codecName, const QUrl& url, double fileRate) {
    if (codecName.startsWith("dsd_"))
        return "DSD" + QString::number(static_cast<std::int64_t>(fileRate * 8 / 44100));
    if (codecName.startsWith("pcm_"))
        return QStringLiteral("PCM");
    if (codecName != "wavpack")
        return codecName.toUpper();

    const QByteArray path = localPathBytes(url);
    char header[32];
    const std::size_t filled = readFully(openForReading(path).get(), header, sizeof header, path);
    // Bit 0x08 of the block header's flags word marks hybrid (lossy) mode.
    const bool hybrid =
        filled == sizeof header && std::equal(header, header + 4, "wvpk") && (header[24] & 0x08) != 0;
    return hybrid ? QStringLiteral("WavPack Hybrid") : QStringLiteral("WavPack");
}

AudioAuthenticity::FileAnalysis inspectFile(const QUrl& url, const std::optional<QString>& format,
                                            std::optional<double> duration, InspectorProcess& process,
                                            const AnalysisProgress& progress) {
    // 1. Availability.
    if (!url.isLocalFile())
        fail("This music file is unavailable. Reconnect its location and try again.");
    const QByteArray pathBytes = localPathBytes(url);
    if (!pathIsReadable(pathBytes))
        fail("This music file is unavailable. Reconnect its location and try again.");
    const FileStatus status = readFileStatus(pathBytes);
    if (!status.isRegularFile())
        fail("Choose an audio file.");
    const std::string path = pathBytes.toStdString();

    // 2, 3. Probe and format check.
    const auto probe =
        AudioAuthenticity::Probe::decode(runTool("ffprobe", probeArguments(path), process).output);
    if (probe.streams.empty())
        fail("The file’s audio format could not be read.");
    const AudioAuthenticity::AudioStream& stream = probe.streams.front();
    const auto fileRate = parseNumber(stream.sample_rate);
    if (!fileRate || !(*fileRate >= 8000 && *fileRate <= 2822400) || stream.channels < 1 ||
        stream.channels > 32)
        fail("The file’s audio format could not be read.");
    const bool dsd = stream.codec_name.startsWith("dsd_");

    // 4, 5. Codec text and correction file.
    const QString codec = format ? *format : codecDisplayName(stream.codec_name, url, *fileRate);
    if (codec == "WavPack Hybrid" && pathExists(correctionFilePath(pathBytes)))
        fail("This WavPack file uses a separate correction file that the decoder cannot apply.");

    // 6, 7. Progress duration and analysis rate.
    double progressDuration = 0;
    if (duration)
        progressDuration = *duration;
    else if (probe.format && probe.format->duration)
        progressDuration = parseNumber(*probe.format->duration).value_or(0);
    const double rate = dsd ? dsdAnalysisRate : *fileRate;
    if (rate > 768000)
        fail("This sample rate is outside the analysis range.");

    // 8. Accumulators.
    const QString& name = stream.codec_name;
    const bool lossless = name == "flac" || name == "alac" || name == "wavpack" || name.startsWith("pcm_");
    const bool assessedCutoff = lossless && codec != "WavPack Hybrid" && rate >= 48000;
    InspectorSpectrum spectrum(stream.channels, assessedCutoff, rate);
    const auto wholeRate = static_cast<std::int64_t>(rate);
    InspectorClassicDR dr(stream.channels, wholeRate == 44100 ? 132480 : 3 * wholeRate);

    // 14 begins: the file is hashed while it is decoded. Its outcome is taken where step 14 stands, after the
    // decode's and the log check's failures, and the file is confirmed unchanged once both are done.
    FingerprintAlongside fingerprint(url, status.stamp, [&process] {
        if (process.isCancelled())
            throw CancellationError{};
    });

    // 9, 10. Decode and log check.
    std::int64_t frames = 0;
    const QByteArray logBytes =
        runToolStreaming("ffmpeg", decodeArguments(path, dsd), process, [&](ChildOutput& output) {
            frames =
                readSamples(output, stream.channels, spectrum, process, dr, progress, rate, progressDuration);
        });
    const std::string_view log(logBytes.constData(), static_cast<std::size_t>(logBytes.size()));
    const std::string_view summary = loudnessSummary(log);
    if (frames <= 0 || summary.find("Integrated loudness:") == std::string_view::npos)
        fail("No analysis could be read from this file.");

    // 11 – 13.
    AudioAuthenticity report;
    report.codec = codec;
    report.sampleRate = dsd ? *fileRate * 8 : *fileRate;
    report.bitDepth = bitDepthText(stream, dsd);
    report.channels = stream.channels;
    report.decodedDSD = dsd;
    report.assessedCutoff = assessedCutoff;
    const double decodedDuration = static_cast<double>(frames) / rate;
    if (const auto loudness = summaryValue("I:", summary);
        loudness && decodedDuration >= 0.4 && *loudness > -70)
        report.integratedLoudness = loudness;

    // 14. Fingerprint, guarded by the stamp taken in step 1.
    report.fileStamp = status.stamp;
    report.fingerprint = fingerprint.finish();

    // 15, 16.
    const auto minimumPSR = parseMinimumPSR(log);
    const auto classicDR = dr.classicDRResult();
    report.trackDynamics = AudioAuthenticity::TrackDynamics{minimumPSR, classicDR};
    progress(1.0);
    report.spectrum = spectrum.spectrumResult();
    if (report.integratedLoudness && decodedDuration >= 3)
        report.loudnessRange = summaryValue("LRA:", summary);
    report.truePeak = summaryValue("Peak:", summary);
    report.measuredAt = Timestamp::now();

    AudioAuthenticity::FileAnalysis analysis;
    analysis.report = std::move(report);
    if (probe.format && probe.format->tags)
        analysis.tags = *probe.format->tags;
    analysis.duration = decodedDuration;
    return analysis;
}

QCoro::Task<AudioAuthenticity::FileAnalysis> analyze(QUrl url, std::optional<QString> format,
                                                     std::optional<double> duration,
                                                     std::shared_ptr<InspectorProcess> process,
                                                     AnalysisProgress progress, std::stop_token token) {
    const std::stop_callback cancelProcess(token, [process] { process->cancel(); });
    // A named closure: g++ 12 destroys a lambda written inside the co_await expression twice.
    auto work = [url, format, duration, process, progress](const BlockingAudioWork::Cancellation&) {
        return inspectFile(url, format, duration, *process, progress);
    };
    co_return co_await BlockingAudioWork::run(inspectionQueue(), token, std::move(work));
}

} // namespace tonwick
