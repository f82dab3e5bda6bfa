#pragma once
// The application bundle: the folder that holds Contents/Info.plist, Contents/MacOS/<executable> and
// Contents/Helpers. The main bundle is found from the running executable's own path only.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tonwick {

class Bundle {
public:
    explicit Bundle(QString root);

    // The bundle at a path given as the raw bytes the file system uses, which need not be UTF-8.
    static Bundle atPath(QByteArray rootPath);

    // The bundle of the running executable: two levels above it when it lies in Contents/MacOS,
    // otherwise the executable's own folder (a program outside a bundle has no helpers).
    static const Bundle& main();
    // The same, found afresh: where the running executable is now, after its bundle was moved.
    static Bundle running();

    const QString& root() const { return root_; }
    // The root as the file system names it; root() is its text, which loses bytes that are not UTF-8.
    const QByteArray& rootPath() const { return rootPath_; }
    QString helperPath(const QString& name) const { return root_ + "/Contents/Helpers/" + name; }
    QString infoPlistPath() const { return root_ + "/Contents/Info.plist"; }

    // A string value of Contents/Info.plist (XML or binary); none when the file, the key or a string is
    // missing.
    std::optional<QString> infoString(const char* key) const;

private:
    QString root_;
    QByteArray rootPath_;
};

} // namespace tonwick
