#pragma once
// The settings window: the rip folder, publishing and updates tabs, each at its own size, in a window of its
// own that the window manager keeps above its parent. It remembers the tab chosen last.

#include <QWidget>

class QTabWidget;

namespace tonwick {

class AppUpdate;
class TonwickModel;

enum class TonwickSettingsTab { ripFolder, publishing, updates };

class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    // The tabs show and change `model` and `updates`, which must outlive the window.
    SettingsWindow(TonwickModel& model, AppUpdate& updates, QWidget* parent);

    TonwickSettingsTab currentTab() const { return currentTab_; }

    // Shows the window on the tab chosen last, centred on `over` when it opens.
    void present(const QWidget& over);

private:
    void fitTab(int index);

    QTabWidget* tabs_;
    TonwickSettingsTab currentTab_ = TonwickSettingsTab::ripFolder;
};

} // namespace tonwick
