/*
 * Builds user-readable sentences from exceptions; for a file-system error it takes the library's
 * combined text apart and puts operation, path and reason together anew.
 */
#include "platform/files/FileErrorDescription.h"

#include <string>

namespace tonwick {

QString fileErrorDescription(const std::filesystem::filesystem_error& failure) {
    // what() joins the operation, the code's message and the paths; the operation is its leading part.
    const std::string prefix = "filesystem error: ";
    std::string operation = failure.what();
    if (operation.starts_with(prefix))
        operation.erase(0, prefix.size());
    const std::string reason = failure.code().message();
    // Cutting at the reason also drops the bracketed paths after it. If the reason isn't found,
    // the whole text stays as the operation.
    if (const auto end = operation.find(": " + reason); end != std::string::npos)
        operation.erase(end);
    QString text = QString::fromLocal8Bit(operation);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (!failure.path1().empty())
        text += QStringLiteral(" “%1”").arg(QString::fromLocal8Bit(failure.path1().native()));
    // Both values go into one arg() call, so a "%1" or "%2" inside a path isn't taken for a
    // placeholder.
    return QStringLiteral("%1: %2.").arg(text, QString::fromLocal8Bit(reason));
}

QString errorDescription(const std::exception_ptr& error) {
    try {
        // The pointer must not be null. Rethrowing is the way to reach the exception's type, and
        // the file-system case is caught first because it is a std::exception too.
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& failure) {
        return fileErrorDescription(failure);
    } catch (const std::exception& failure) {
        return QString::fromLocal8Bit(failure.what());
    } catch (...) {
        return QStringLiteral("The operation couldn’t be completed.");
    }
}

} // namespace tonwick
