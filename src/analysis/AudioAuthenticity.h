#pragma once
// The measurement of one audio file, its nested records and its JSON coding (keys are the field names).
// Every number in a record made by the analysis is finite; encoding a non-finite number fails.

#include "platform/Timestamp.h"
#include "platform/files/LocalFileStamp.h"
#include "platform/json/Json.h"

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace tonwick {

struct AudioAuthenticity {
    // Levels per 250 Hz band relative to the loudest band, and the verdict of the source-rate test.
    struct Spectrum {
        // dB relative to the loudest band (0), one per whole band below the Nyquist frequency; none below
        // -100.
        std::vector<double> decibels;
        // Hz: half the rate the decoder delivered for measuring.
        double nyquist = 0;
        // Hz: the one lower source rate whose band edge shows a sharp cutoff.
        std::optional<double> possibleSourceRate;

        bool operator==(const Spectrum&) const = default;
        json::Json toJson() const;
        static Spectrum fromJson(const json::Json& value);
    };

    struct TrackDynamics {
        // dB: the lowest short-term peak-to-loudness ratio.
        std::optional<double> minimumPSR;
        // The DR score, a whole number of dB.
        std::optional<int> classicDR;

        bool operator==(const TrackDynamics&) const = default;
        json::Json toJson() const;
        static TrackDynamics fromJson(const json::Json& value);
    };

    // The values derived for display: PLR only when true peak and integrated loudness are both known.
    struct MeasurementSummary {
        // dB: true peak (dBTP) less integrated loudness (LUFS).
        std::optional<double> plr;
        // LU.
        std::optional<double> loudnessRange;
        // dBTP.
        std::optional<double> truePeak;
        std::optional<TrackDynamics> trackDynamics;

        bool operator==(const MeasurementSummary&) const = default;
    };

    struct FileAnalysis;
    struct Probe;
    struct AudioStream;

    QString codec;
    // Hz as probed; for DSD the DSD bit rate (the probed rate times 8).
    double sampleRate = 0;
    std::optional<QString> bitDepth;
    int channels = 0;
    bool decodedDSD = false;
    bool assessedCutoff = false;
    std::optional<Spectrum> spectrum;
    // LUFS (EBU R128 integrated loudness).
    std::optional<double> integratedLoudness;
    // LU.
    std::optional<double> loudnessRange;
    // dBTP: the highest true-peak level.
    std::optional<double> truePeak;
    LocalFileStamp fileStamp;
    QString fingerprint;
    std::optional<TrackDynamics> trackDynamics;
    std::optional<Timestamp> measuredAt;

    bool operator==(const AudioAuthenticity&) const = default;

    MeasurementSummary measurementSummary() const;

    json::Json toJson() const;
    static AudioAuthenticity fromJson(const json::Json& value);
};

// The result of analysing one file; not stored.
struct AudioAuthenticity::FileAnalysis {
    AudioAuthenticity report;
    // The container's tags exactly as the prober printed them.
    QMap<QString, QString> tags;
    // Seconds of decoded audio.
    double duration = 0;
};

} // namespace tonwick
