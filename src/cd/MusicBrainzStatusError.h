#pragma once
// The lookup service answered with a status the edition lookup gives up on (too busy for too long, or any
// status other than 200 and 404). Carries no user text: the disc chooser shows its own.

#include <stdexcept>

namespace tonwick {

class MusicBrainzStatusError : public std::runtime_error {
public:
    static constexpr const char* domain = "MusicBrainz";

    explicit MusicBrainzStatusError(int status);

    // The HTTP status.
    int code() const { return code_; }

private:
    int code_;
};

} // namespace tonwick
