#pragma once
// Why a bundle and its seal do not agree, in words for the maker (tonwick-seal prints them). The update
// operations turn it into their own error case.

#include <stdexcept>
#include <string>

namespace tonwick::QorvelSelfUpdater {

class SealError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tonwick::QorvelSelfUpdater
