/*
 * Turns a measurement record into JSON and back, and derives the display values from it. The outer
 * record carries its nested records as optional fields, so coding it also relies on the Spectrum
 * and TrackDynamics pairs here. Each decoder first requires a JSON object and then looks values up
 * by key. A key is spelled once in each direction, and the two spellings must stay equal or a
 * written record no longer reads back.
 */
#include "analysis/AudioAuthenticity.h"
#include "platform/json/JsonCoding.h"

#include <cmath>

namespace tonwick {

using json::Json;

Json AudioAuthenticity::Spectrum::toJson() const {
    Json object = Json::object();
    json::write(object, "decibels", decibels);
    json::write(object, "nyquist", nyquist);
    json::writeOptional(object, "possibleSourceRate", possibleSourceRate);
    return object;
}

AudioAuthenticity::Spectrum AudioAuthenticity::Spectrum::fromJson(const Json& value) {
    json::requireObject(value, "Spectrum");
    // The braces fill the struct by position, so these reads must follow the order in which
    // Spectrum declares its members.
    return {json::read<std::vector<double>>(value, "decibels"), json::read<double>(value, "nyquist"),
            json::readOptional<double>(value, "possibleSourceRate")};
}

Json AudioAuthenticity::TrackDynamics::toJson() const {
    Json object = Json::object();
    json::writeOptional(object, "minimumPSR", minimumPSR);
    json::writeOptional(object, "classicDR", classicDR);
    return object;
}

AudioAuthenticity::TrackDynamics AudioAuthenticity::TrackDynamics::fromJson(const Json& value) {
    json::requireObject(value, "TrackDynamics");
    // Also filled by position. Both members are optional numbers that convert into each other, so
    // swapping the two reads would still compile and exchange the values.
    return {json::readOptional<double>(value, "minimumPSR"), json::readOptional<int>(value, "classicDR")};
}

AudioAuthenticity::MeasurementSummary AudioAuthenticity::measurementSummary() const {
    MeasurementSummary summary;
    // Copied outside the condition below: the track dynamics are reported even when no PLR can be
    // derived.
    summary.trackDynamics = trackDynamics;
    // Both values must be present and finite. Loudness range and true peak are handed on only
    // together with a PLR, so a record with a true peak but no integrated loudness yields neither.
    if (truePeak && integratedLoudness && std::isfinite(*truePeak) && std::isfinite(*integratedLoudness)) {
        const double difference = *truePeak - *integratedLoudness;
        // A peak of -1 dBTP over -14 LUFS gives 13. A negative difference, such as -20 dBTP over
        // -18 LUFS, is reported as 0.
        summary.plr = difference >= 0 ? difference : 0.0;
        summary.loudnessRange = loudnessRange;
        summary.truePeak = truePeak;
    }
    return summary;
}

Json AudioAuthenticity::toJson() const {
    // The defaulted equality compares all fields, so a new field needs a line here and one in
    // fromJson; otherwise a record that sets it differs from its own round trip.
    Json object = Json::object();
    json::write(object, "codec", codec);
    json::write(object, "sampleRate", sampleRate);
    json::writeOptional(object, "bitDepth", bitDepth);
    json::write(object, "channels", channels);
    json::write(object, "decodedDSD", decodedDSD);
    json::write(object, "assessedCutoff", assessedCutoff);
    json::writeOptional(object, "spectrum", spectrum);
    json::writeOptional(object, "integratedLoudness", integratedLoudness);
    json::writeOptional(object, "loudnessRange", loudnessRange);
    json::writeOptional(object, "truePeak", truePeak);
    json::write(object, "fileStamp", fileStamp);
    json::write(object, "fingerprint", fingerprint);
    json::writeOptional(object, "trackDynamics", trackDynamics);
    json::writeOptional(object, "measuredAt", measuredAt);
    return object;
}

AudioAuthenticity AudioAuthenticity::fromJson(const Json& value) {
    json::requireObject(value, "AudioAuthenticity");
    // Filled by name rather than by position, so the order of these reads is free, unlike in the
    // nested decoders.
    AudioAuthenticity record;
    record.codec = json::read<QString>(value, "codec");
    record.sampleRate = json::read<double>(value, "sampleRate");
    record.bitDepth = json::readOptional<QString>(value, "bitDepth");
    record.channels = json::read<int>(value, "channels");
    record.decodedDSD = json::read<bool>(value, "decodedDSD");
    record.assessedCutoff = json::read<bool>(value, "assessedCutoff");
    record.spectrum = json::readOptional<Spectrum>(value, "spectrum");
    record.integratedLoudness = json::readOptional<double>(value, "integratedLoudness");
    record.loudnessRange = json::readOptional<double>(value, "loudnessRange");
    record.truePeak = json::readOptional<double>(value, "truePeak");
    record.fileStamp = json::read<LocalFileStamp>(value, "fileStamp");
    record.fingerprint = json::read<QString>(value, "fingerprint");
    record.trackDynamics = json::readOptional<TrackDynamics>(value, "trackDynamics");
    record.measuredAt = json::readOptional<Timestamp>(value, "measuredAt");
    return record;
}

} // namespace tonwick
