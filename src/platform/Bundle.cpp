/*
 * Finds the application's root folder from the running binary and reads strings from its
 * Info.plist. The root is worked out once and kept, while infoString opens and parses the file at
 * each call.
 */
#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace tonwick {
namespace {

QString executableFolder() {
    // /proc/self/exe names the running binary whatever the working directory or PATH says.
    const QFileInfo executable(QFile::symLinkTarget("/proc/self/exe"));
    return executable.absolutePath();
}

QString bundleRootOf(const QString& folder) {
    QDir dir(folder);
    // Each step checks a folder name before climbing: /opt/App/Contents/MacOS gives /opt/App, but
    // /usr/bin comes back unchanged.
    if (dir.dirName() == "MacOS" && dir.cdUp() && dir.dirName() == "Contents" && dir.cdUp())
        return dir.absolutePath();
    return folder;
}

} // namespace

const Bundle& Bundle::main() {
    // Never deleted, so the reference stays valid even while static objects are being destroyed.
    static const Bundle* bundle = new Bundle(bundleRootOf(executableFolder()));
    return *bundle;
}

std::optional<QString> Bundle::infoString(const char* key) const {
    QFile file(infoPlistPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root)
        return std::nullopt;
    // Frees the whole tree on each return; item belongs to it, whereas the string copied out below
    // needs its own free.
    const std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
    if (plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    plist_t item = plist_dict_get_item(root, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING)
        return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(item, &value);
    const QString text = QString::fromUtf8(value);
    std::free(value);
    return text;
}

} // namespace tonwick
