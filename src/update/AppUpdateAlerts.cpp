/*
 * Builds the texts and buttons of the update alerts as plain values; nothing here shows an alert
 * or keeps state. The offer is put together paragraph by paragraph and takes one of two forms,
 * depending on whether a restart is possible. The remaining alerts share a single-button form.
 */
#include "update/AppUpdateAlerts.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace tonwick::appUpdateAlerts {
namespace {

const QString finishFirst = QStringLiteral("Finish the current operation before restarting to update.");

// The first `limit` grapheme clusters, so that no character is split where the text is cut.
QString leadingCharacters(const QString& text, qsizetype limit) {
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype counted = 0;
    while (counted < limit && boundaries.toNextBoundary() != -1)
        ++counted;
    // Fewer clusters than the limit means the finder ran past the end, where its position marks no
    // cut, so the text is returned whole. With exactly `limit` clusters the cut falls at the end
    // and removes nothing.
    return counted < limit ? text : text.left(boundaries.position());
}

UpdateAlert okAlert(QString messageText, QString informativeText) {
    return {std::move(messageText), std::move(informativeText), {QStringLiteral("OK")}};
}

} // namespace

UpdateAlert offer(const QString& appName, const PublicAppRelease& release, const QString& installedVersion,
                  bool canRestart) {
    QStringList paragraphs{QStringLiteral("You have version ") + installedVersion + '.'};
    if (release.notes && !release.notes->isEmpty())
        paragraphs.append(leadingCharacters(*release.notes, notesLimit));
    QStringList buttons;
    if (canRestart) {
        // The order matters: the accepting button must stay at index downloadAndRestart (0), and
        // "Later" must stay last to answer Escape.
        buttons = {QStringLiteral("Download and Restart"), QStringLiteral("Later")};
    } else {
        paragraphs.append(finishFirst);
        // "OK" has index 0 too, so the index alone does not tell it from an acceptance.
        buttons = {QStringLiteral("OK")};
    }
    return {appName + ' ' + release.version + QStringLiteral(" is available"),
            paragraphs.join(QStringLiteral("\n\n")), buttons};
}

UpdateAlert restartNotPossible() {
    return okAlert(QStringLiteral("Update available"), finishFirst);
}

UpdateAlert upToDate(const QString& appName, const QString& installedVersion) {
    return okAlert(QStringLiteral("You’re up to date"),
                   QStringLiteral("Installed version: ") + appName + ' ' + installedVersion + '.');
}

UpdateAlert installFailed(const QString& description) {
    return okAlert(QStringLiteral("Couldn’t install the update"), description);
}

UpdateAlert checkFailed(const QString& description) {
    return okAlert(QStringLiteral("Couldn’t check for updates"), description);
}

} // namespace tonwick::appUpdateAlerts
