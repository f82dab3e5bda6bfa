/*
 * Locates the application bundle from the path of the running executable and reads strings from
 * its Info.plist. The root is kept both as text and as raw bytes, and files are opened through the
 * bytes, so a folder name that is not valid UTF-8 still works. The main bundle is computed once,
 * while running() looks it up anew at each call.
 */
#include "platform/Bundle.h"

#include "platform/files/LocalFile.h"
#include "platform/files/LocalPath.h"

#include <QDir>
#include <QFile>

#include <plist/plist.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>

namespace tonwick {
namespace {

QByteArray executableFolder() {
    // /proc/self/exe names the running binary whatever the working directory or PATH says.
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the length is passed on. A result that fills the
    // buffer may be cut off and is treated like a failure.
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof target))
        return QFile::encodeName(QDir::currentPath());
    return parentPath(QByteArray(target, length));
}

// /opt/Tonwick.app/Contents/MacOS gives /opt/Tonwick.app, while /usr/bin is returned unchanged.
QByteArray bundleRootOf(const QByteArray& folder) {
    const QByteArray contents = parentPath(folder);
    if (lastComponent(folder) == "MacOS" && lastComponent(contents) == "Contents")
        return parentPath(contents);
    return folder;
}

} // namespace

Bundle::Bundle(QString root)
    : root_(std::move(root))
    , rootPath_(QFile::encodeName(root_)) {}

Bundle Bundle::atPath(QByteArray rootPath) {
    Bundle bundle(QFile::decodeName(rootPath));
    // Restores the exact bytes, which the constructor could only derive from the decoded text.
    bundle.rootPath_ = std::move(rootPath);
    return bundle;
}

const Bundle& Bundle::main() {
    // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
    static const Bundle* bundle = new Bundle(running());
    return *bundle;
}

Bundle Bundle::running() {
    return atPath(bundleRootOf(executableFolder()));
}

std::optional<QString> Bundle::infoString(const char* key) const {
    QByteArray data;
    try {
        data = readFile(rootPath_ + "/Contents/Info.plist");
    } catch (const std::exception&) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root)
        return std::nullopt;
    // Frees the whole tree on each return below; the item belongs to it and must not be freed
    // separately.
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
