#pragma once
// The one text by which an error is shown to the user: a UserFacingError's message, otherwise the error's
// own description.

#include "analysis/UserFacingError.h"

#include <QString>

#include <exception>
#include <filesystem>

namespace tonwick {

// A file-system error as a sentence that names its path, for example
// "Cannot list the folder “/music/private”: Permission denied.", where the library's own text reads
// "filesystem error: cannot list the folder: Permission denied [/music/private]".
inline QString fileSystemErrorDescription(const std::filesystem::filesystem_error& failure) {
    // what() joins the operation, the code's message and the paths; the operation is its leading part.
    const std::string prefix = "filesystem error: ";
    std::string operation = failure.what();
    if (operation.starts_with(prefix))
        operation.erase(0, prefix.size());
    const std::string reason = failure.code().message();
    if (const auto end = operation.find(": " + reason); end != std::string::npos)
        operation.erase(end);
    QString text = QString::fromLocal8Bit(operation);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (!failure.path1().empty())
        text += QStringLiteral(" “%1”").arg(QString::fromLocal8Bit(failure.path1().native()));
    return QStringLiteral("%1: %2.").arg(text, QString::fromLocal8Bit(reason));
}

inline QString userFacingDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError& failure) {
        return failure.message();
    } catch (const std::filesystem::filesystem_error& failure) {
        return fileSystemErrorDescription(failure);
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("The operation couldn’t be completed.");
    }
}

} // namespace tonwick
