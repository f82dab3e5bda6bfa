#pragma once
// The prober's JSON output for the first audio stream and the container, decoded strictly: the keys are the
// prober's own and each must have its JSON type ("sample_rate" a string, "channels" a number).

#include "analysis/AudioAuthenticity.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

namespace tonwick {

struct AudioAuthenticity::AudioStream {
    QString codec_name;
    QString sample_rate;
    int channels = 0;
    std::optional<QString> bits_per_raw_sample;
    std::optional<int> bits_per_sample;
    std::optional<QString> sample_fmt;

    static AudioStream fromJson(const json::Json& value);
};

struct AudioAuthenticity::Probe {
    struct Format {
        std::optional<QString> duration;
        std::optional<QMap<QString, QString>> tags;

        static Format fromJson(const json::Json& value);
    };

    std::vector<AudioStream> streams;
    std::optional<Format> format;

    static Probe fromJson(const json::Json& value);
    // Parses the prober's standard output; a text that is not JSON fails with the parser's error.
    static Probe decode(const QByteArray& output);
};

} // namespace tonwick
