#pragma once
// The one text by which an error is shown to the user: a UserFacingError's message, otherwise the error's
// own description.

#include "analysis/UserFacingError.h"
#include "platform/FileErrorDescription.h"

#include <QString>

#include <exception>
#include <filesystem>

namespace tonwick {

inline QString userFacingDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError& failure) {
        return failure.message();
    } catch (const std::filesystem::filesystem_error& failure) {
        return fileErrorDescription(failure);
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("The operation couldn’t be completed.");
    }
}

} // namespace tonwick
