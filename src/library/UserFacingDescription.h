#pragma once
// The one text by which an error is shown to the user: a UserFacingError's message, otherwise the error's
// own description.

#include "platform/UserFacingError.h"
#include "platform/files/FileErrorDescription.h"

#include <QString>

#include <exception>

namespace tonwick {

inline QString userFacingDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError& failure) {
        return failure.message();
    } catch (...) {
        return errorDescription(error);
    }
}

} // namespace tonwick
