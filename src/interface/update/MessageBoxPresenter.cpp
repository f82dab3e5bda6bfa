#include "interface/update/MessageBoxPresenter.h"

#include "interface/common/AlertSize.h"
#include "interface/common/Icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tonwick {

QCoro::Task<int> MessageBoxPresenter::runAlert(UpdateAlert alert) {
    const QPointer<QMessageBox> box = new QMessageBox(window_);
    box->setObjectName(QStringLiteral("updateAlert"));
    box->setWindowTitle(alert.messageText);
    box->setIconPixmap(icon(QStringLiteral("waveform.path")).pixmap(QSize(64, 64)));
    // Versions and release notes come from the feed: they are shown as written, never as markup or links.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QList<QPushButton*> buttons;
    for (const QString& title : alert.buttons)
        buttons.append(
            box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.isEmpty()) {
        box->setDefaultButton(buttons.first());
        box->setEscapeButton(buttons.last());
    }
    fitAlertToTexts(*box);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    co_await qCoro(box.data(), &QMessageBox::finished);
    if (!box)
        co_return -1;
    const int pressed = static_cast<int>(buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton())));
    box->deleteLater();
    co_return pressed;
}

void MessageBoxPresenter::terminateApplication() {
    // A window that refuses to close is hidden instead: the swap script waits for this process to end.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->close())
            window->hide();
    QCoreApplication::exit(0);
}

} // namespace tonwick
