#pragma once
// Turns a disc id answer of the lookup service into the editions that are this very disc: the release media
// that carry the disc id and whose track positions are exactly the disc's readable track numbers.

#include "cd/AudioCDMetadata.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tonwick {

// The editions in answer order (a release may give several). Never fails: an absent disc id or an answer
// that does not decode gives an empty list. trackNumbers are ascending.
std::vector<AudioCDMetadata> buildEditions(const QByteArray& data, const std::optional<QString>& discID,
                                           const std::vector<qint64>& trackNumbers);

} // namespace tonwick
