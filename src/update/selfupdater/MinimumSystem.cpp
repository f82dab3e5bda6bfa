/*
 * Turns dotted version texts into three numbers and refuses a bundle that asks for more than the
 * running system has. Both versions go through the same parser, so they compare number by number.
 * When the running version holds no number, the bundle passes.
 */
#include "update/selfupdater/MinimumSystem.h"

#include "platform/Bundle.h"
#include "platform/SystemVersion.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace tonwick::QorvelSelfUpdater {

std::optional<SystemVersion> parseSystemVersion(const QString& text) {
    std::vector<qint64> numbers;
    for (const QString& part : text.split(u'.', Qt::SkipEmptyParts)) {
        bool converted = false;
        const qint64 number = part.toLongLong(&converted);
        if (converted)
            numbers.push_back(number);
    }
    if (numbers.empty())
        return std::nullopt;
    numbers.resize(3, 0);
    return SystemVersion{numbers[0], numbers[1], numbers[2]};
}

void verifyMinimumSystem(const QByteArray& bundle) {
    const std::optional<QString> minimum =
        Bundle(QFile::decodeName(bundle)).infoString("LSMinimumSystemVersion");
    const std::optional<SystemVersion> required = minimum ? parseSystemVersion(*minimum) : std::nullopt;
    if (!required)
        return;
    const std::optional<SystemVersion> system = parseSystemVersion(runningSystemVersion());
    // Arrays compare from the first number on, so {2, 9, 0} is below {2, 31, 0}.
    if (system && *system < *required)
        throw QorvelManagedInstallError(QorvelManagedInstallError::unsupportedSystem);
}

} // namespace tonwick::QorvelSelfUpdater
