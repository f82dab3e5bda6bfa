#include "interface/common/AlertSize.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace tonwick {
namespace {

// A comfortable length of a line of text, in average characters.
constexpr int lineMeasure = 70;
// Room for the title bar's buttons, in lines of the title's font.
constexpr int titleBarButtons = 8;

// The width the window manager needs for the title as it shows it: bold, with the application's name added.
int titleBarWidth(const QMessageBox& alert) {
    QString shown = alert.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && !shown.contains(application))
        shown += QStringLiteral(" — ") + application;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(shown) + titleBarButtons * metrics.height();
}

} // namespace

void fitAlertToTexts(QMessageBox& alert) {
    auto* grid = qobject_cast<QGridLayout*>(alert.layout());
    if (!grid)
        return;
    const QFontMetrics metrics(alert.font());
    // A word-wrapping label given exactly its text's advance still breaks the last word off, so the
    // column gets one character more.
    const int message = std::max(metrics.horizontalAdvance(alert.text()),
                                 std::min(metrics.horizontalAdvance(alert.informativeText()),
                                          lineMeasure * metrics.averageCharWidth())) +
                        metrics.averageCharWidth();
    const QMargins margins = grid->contentsMargins();
    // A row of spacers alone adds no spacing. The texts sit in the grid's last column; the title spans all.
    const int row = grid->rowCount();
    grid->addItem(new QSpacerItem(message, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), row,
                  grid->columnCount() - 1);
    grid->addItem(new QSpacerItem(titleBarWidth(alert) - margins.left() - margins.right(), 0,
                                  QSizePolicy::Fixed, QSizePolicy::Fixed),
                  row, 0, 1, grid->columnCount());
}

} // namespace tonwick
