#pragma once
// The application bundle: the folder that holds Contents/Info.plist, Contents/MacOS/<executable> and
// Contents/Helpers. The main bundle is found from the running executable's own path only.

#include <QString>

#include <optional>

namespace tonwick {

class Bundle {
public:
    explicit Bundle(QString root)
        : root_(std::move(root)) {}

    // The bundle of the running executable: two levels above it when it lies in Contents/MacOS,
    // otherwise the executable's own folder (a program outside a bundle has no helpers).
    static const Bundle& main();

    const QString& root() const { return root_; }
    QString helperPath(const QString& name) const { return root_ + "/Contents/Helpers/" + name; }
    QString infoPlistPath() const { return root_ + "/Contents/Info.plist"; }

    // A string value of Contents/Info.plist (XML or binary); none when the file, the key or a string is
    // missing.
    std::optional<QString> infoString(const char* key) const;

private:
    QString root_;
};

} // namespace tonwick
