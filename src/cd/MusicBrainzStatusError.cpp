/*
 * Forms a text such as "MusicBrainz error 503" and keeps the status as a number beside it.
 */
#include "cd/MusicBrainzStatusError.h"

#include <string>

namespace tonwick {

MusicBrainzStatusError::MusicBrainzStatusError(int status)
    : std::runtime_error(std::string(domain) + " error " + std::to_string(status))
    , code_(status) {}

} // namespace tonwick
