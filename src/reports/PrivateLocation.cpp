/*
 * Compares the name of each folder on a file's path with "test", first on the path as given and
 * then, when that finds nothing, on the resolved one.
 */
#include "reports/PrivateLocation.h"

#include "platform/files/LocalFileStatus.h"
#include "platform/files/LocalPath.h"

#include <QString>

#include <filesystem>
#include <string>

namespace tonwick {
namespace {

bool hasTestFolder(const std::filesystem::path& path) {
    // Normalising drops "." and ".." by text alone, so "/a/Test/../b.flac" has no test folder;
    // taking the parent leaves out the file's own name.
    const std::filesystem::path folders = path.lexically_normal().parent_path();
    for (const std::filesystem::path& component : folders) {
        const std::string& name = component.native();
        if (name.size() == 4 && QString::fromUtf8(name.data(), 4).compare(u"test", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool isPrivateLocation(const QUrl& file) {
    const QByteArray path = localPathBytes(file);
    if (hasTestFolder(path.toStdString()))
        return true;
    // When the path cannot be resolved, the result of the first look stands.
    const std::optional<QByteArray> resolved = resolvedPath(path);
    return resolved && hasTestFolder(resolved->toStdString());
}

} // namespace tonwick
