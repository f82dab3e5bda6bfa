#pragma once
// Builds the payload of one report for the catalogue service: the keyed anonymous identifier, the track
// details cleaned and bounded, numbers outside their ranges dropped, and the measurement's values.

#include "analysis/AudioAuthenticity.h"
#include "publishing/SigningKey.h"
#include "reports/PublishedInspection.h"

#include <QString>

#include <optional>

namespace tonwick {

// The identifier is HMAC-SHA256 of "local:" or "cd:" and the identity, in lower-case hexadecimal.
// Nothing when the measurement lacks a value the payload needs: a finite true peak and integrated loudness,
// the loudness range, the minimum PSR and classic DR, the spectrum.
std::optional<PublishedInspection> makePublishedInspection(const QString& reportID,
                                                           PublishedInspection::Source source,
                                                           const PublishedInspection::Metadata& metadata,
                                                           const AudioAuthenticity& measurement,
                                                           const SigningKey& key);

} // namespace tonwick
