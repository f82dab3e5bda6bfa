#include "reports/PrivateLocation.h"

#include "platform/LocalPath.h"

#include <QString>

#include <filesystem>
#include <string>
#include <system_error>

namespace tonwick {
namespace {

bool hasTestFolder(const std::filesystem::path& path) {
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
    const QByteArray bytes = localPathBytes(file);
    const std::filesystem::path path(bytes.toStdString());
    if (hasTestFolder(path))
        return true;
    // The part of the path that exists is resolved through its links; a missing rest stays as written.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return !error && hasTestFolder(resolved);
}

} // namespace tonwick
