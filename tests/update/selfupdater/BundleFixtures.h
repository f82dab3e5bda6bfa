#pragma once
// Small application bundles written at test time.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tonwick::test {

struct BundleInfo {
    std::optional<QString> identifier = QString("org.larkmoor.tonwick");
    std::optional<QString> version = QString("2.0");
    std::optional<QString> minimumSystemVersion = std::nullopt;
};

// Creates root/Contents/Info.plist (XML) with the given keys, and Contents/MacOS/Tonwick, an executable
// file. Returns root.
QString writeBundle(const QString& root, const BundleInfo& info = {});

// Writes a file below the bundle, creating its folders; `executable` sets mode 0755, else 0644.
void writeBundleFile(const QString& root, const QString& relativePath, const QByteArray& bytes,
                     bool executable = false);

} // namespace tonwick::test
