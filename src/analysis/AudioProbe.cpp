/*
 * Decodes the prober's JSON text into typed records. Control runs from decode through
 * Probe::fromJson, which hands each stream and the container block to their own decoders. Numbers
 * the prober prints as text, such as the sample rate and the duration, stay text here and are left
 * for the caller to convert.
 */
#include "analysis/AudioProbe.h"
#include "platform/json/JsonCoding.h"

namespace tonwick {

using json::Json;

namespace {

// The decode-only records have no toJson, so they are read through this adapter.
template <typename T> std::vector<T> readList(const Json& object, std::string_view key) {
    // The key has to be present, but an empty array is accepted and gives an empty list, so a
    // decoded probe may hold no stream at all.
    const Json& value = json::requireValue(object, key);
    if (!value.is_array())
        json::wrongType(key, "an array", value);
    std::vector<T> result;
    for (const Json& element : value)
        result.push_back(T::fromJson(element));
    return result;
}

} // namespace

AudioAuthenticity::AudioStream AudioAuthenticity::AudioStream::fromJson(const Json& value) {
    json::requireObject(value, "stream");
    // Filled by position in the order AudioStream declares its members. The two bit-depth keys
    // differ in type: the raw one is text, the other a number.
    return {json::read<QString>(value, "codec_name"),
            json::read<QString>(value, "sample_rate"),
            json::read<int>(value, "channels"),
            json::readOptional<QString>(value, "bits_per_raw_sample"),
            json::readOptional<int>(value, "bits_per_sample"),
            json::readOptional<QString>(value, "sample_fmt")};
}

AudioAuthenticity::Probe::Format AudioAuthenticity::Probe::Format::fromJson(const Json& value) {
    json::requireObject(value, "format");
    return {json::readOptional<QString>(value, "duration"),
            json::readOptional<QMap<QString, QString>>(value, "tags")};
}

AudioAuthenticity::Probe AudioAuthenticity::Probe::fromJson(const Json& value) {
    json::requireObject(value, "probe");
    Probe probe;
    probe.streams = readList<AudioStream>(value, "streams");
    // Without this key the optional stays empty, which differs from a format that is present but
    // has neither duration nor tags.
    if (const Json* format = json::findValue(value, "format"))
        probe.format = Format::fromJson(*format);
    return probe;
}

AudioAuthenticity::Probe AudioAuthenticity::Probe::decode(const QByteArray& output) {
    return fromJson(Json::parse(output.begin(), output.end()));
}

} // namespace tonwick
