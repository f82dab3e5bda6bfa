/*
 * Builds a message box on the heap, fills in its texts and icon, and opens it without blocking, so
 * the box has to delete itself once closed.
 */
#include "interface/AboutBox.h"

#include "interface/common/AlertSize.h"
#include "interface/common/ApplicationIcon.h"

#include <QMessageBox>
#include <QStringList>

namespace tonwick {

void openAboutBox(const QString& version, QWidget* window) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Tonwick"),
                                QStringLiteral("Tonwick"), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("aboutBox"));
    QStringList details;
    if (!version.isEmpty())
        details.append(QStringLiteral("Version %1").arg(version));
    details.append(QStringLiteral("Made by Qorvel"));
    box->setInformativeText(details.join(QLatin1Char('\n')));
    // Rendered at the box's device pixel ratio, so the 64 by 64 icon stays sharp on a high-density
    // screen.
    box->setIconPixmap(applicationIcon().pixmap(QSize(64, 64), box->devicePixelRatioF()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    fitAlertToTexts(*box);
    box->open();
}

} // namespace tonwick
