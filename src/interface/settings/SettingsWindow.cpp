/*
 * Builds one page per table entry and resizes the window to the page in front. The table order is
 * the tab order: fitTab uses the tab index to look up both the size and the tab to remember.
 * Closing hides the window without deleting it, so the pages and the current tab are still there
 * when present shows it again.
 */
#include "interface/settings/SettingsWindow.h"

#include "interface/common/Icons.h"
#include "interface/settings/AppUpdateSettings.h"
#include "interface/settings/ConnectionSettings.h"
#include "interface/settings/RipFolderSettingsTab.h"

#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tonwick {
namespace {

struct TabSpec {
    TonwickSettingsTab tab;
    const char* title;
    const char* symbol;
    QSize size;
};

constexpr TabSpec settingsTabs[] = {
    {TonwickSettingsTab::ripFolder, "Rip Folder", "folder.badge.plus", {505, 282}},
    {TonwickSettingsTab::publishing, "Publishing", "globe", {520, 354}},
    {TonwickSettingsTab::updates, "Updates", "arrow.clockwise", {505, 282}},
};

} // namespace

SettingsWindow::SettingsWindow(TonwickModel& model, AppUpdate& updates, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    for (const TabSpec& spec : settingsTabs) {
        QWidget* content = nullptr;
        // Each table entry needs its case here: a null page is not added, and the indices of later
        // tabs would no longer match the table.
        switch (spec.tab) {
        case TonwickSettingsTab::ripFolder:
            content = new RipFolderSettingsTab(model);
            content->setFixedSize(spec.size);
            break;
        case TonwickSettingsTab::publishing:
            content = new ConnectionSettings(model);
            content->setFixedSize(spec.size);
            break;
        case TonwickSettingsTab::updates:
            // The tab sets its width; its height is the settings window's.
            content = new AppUpdateSettings(updates);
            content->setFixedHeight(spec.size.height());
            break;
        }
        tabs_->addTab(content, icon(QString::fromLatin1(spec.symbol)), QString::fromLatin1(spec.title));
    }
    layout->addWidget(tabs_);
    // Escape and the desktop's Close key close it, whatever inside it has the focus.
    QList<QKeySequence> closeKeys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // The platform's Close bindings can repeat a key already listed. Two shortcuts on one sequence
    // are ambiguous and Qt then activates neither, so repeats are left out.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!closeKeys.contains(key))
            closeKeys.append(key);
    for (const QKeySequence& key : closeKeys)
        new QShortcut(key, this, this, &QWidget::close);
    connect(tabs_, &QTabWidget::currentChanged, this, &SettingsWindow::fitTab);
    tabs_->setCurrentIndex(0);
    // Called directly because adding the first tab already made index 0 current, so setting it
    // again emits no signal.
    fitTab(0);
}

void SettingsWindow::present(const QWidget& over) {
    // A window that is already open keeps its place. Over a parent at x 100 that is 1000 wide, a
    // window 505 wide opens at 100 + 495 / 2 = 347.
    if (!isVisible())
        move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
    show();
    raise();
    activateWindow();
}

void SettingsWindow::fitTab(int index) {
    // Qt reports -1 when no tab is left, which would index outside the table.
    if (index < 0)
        return;
    currentTab_ = settingsTabs[index].tab;
    const QSize content = settingsTabs[index].size;
    // With a tab bar 30 high, the publishing page of 520 by 354 needs a window of 520 by 384.
    setFixedSize(content.width(), content.height() + tabs_->tabBar()->sizeHint().height());
}

} // namespace tonwick
