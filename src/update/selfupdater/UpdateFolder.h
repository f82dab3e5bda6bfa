#pragma once
// The private folder of one update preparation: "qorvel-apps-" and a new upper-case UUID in the temporary
// folder, created exclusively with mode 0700 (the temporary folder is shared) and never reused. It is
// removed with the object unless kept.

#include <QByteArray>

namespace tonwick::QorvelSelfUpdater {

class UpdateFolder {
public:
    // In the temporary folder with its links resolved, so paths below it hold no link. Throws
    // std::filesystem::filesystem_error when it cannot be made.
    static UpdateFolder create();

    // The folder update folders are made in: the temporary folder with its links resolved.
    static QByteArray location();

    UpdateFolder(UpdateFolder&& other) noexcept;
    UpdateFolder& operator=(UpdateFolder&&) = delete;
    UpdateFolder(const UpdateFolder&) = delete;
    UpdateFolder& operator=(const UpdateFolder&) = delete;
    // Removes the folder and everything in it, quietly, unless it was kept.
    ~UpdateFolder();

    const QByteArray& path() const { return path_; }

    // The folder now belongs to whoever installs or discards the update.
    void keep() { kept_ = true; }

private:
    explicit UpdateFolder(QByteArray path)
        : path_(std::move(path)) {}

    QByteArray path_;
    bool kept_ = false;
};

} // namespace tonwick::QorvelSelfUpdater
