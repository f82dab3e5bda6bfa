#pragma once
// The application: the one library model and the one update checker for the whole run, the catalogue window
// with the application and File menus, and the settings window. The start-up tasks run each time the
// catalogue window is shown.

#include "interface/QtFileChooser.h"
#include "interface/catalogue/CatalogueWindow.h"
#include "interface/settings/SettingsWindow.h"
#include "interface/update/MessageBoxPresenter.h"
#include "library/TonwickModel.h"
#include "update/AppUpdate.h"

#include <QObject>

#include <memory>
#include <stop_token>

class QAction;

namespace tonwick {

class TonwickApp final : public QObject {
    Q_OBJECT

public:
    // The update checker is made with `updateSetup`, whose defaults are the shipped feed and self-updater.
    explicit TonwickApp(AppUpdate::Setup updateSetup = {});
    ~TonwickApp() override;

    // Creates the application object, shows the catalogue window and runs the event loop.
    static int main(int argc, char** argv);

    TonwickModel& model() const { return *model_; }
    AppUpdate& updates() const { return *updates_; }
    CatalogueWindow& window() const { return *window_; }
    SettingsWindow& settingsWindow() const { return *settings_; }
    TonwickSettingsTab settingsTab() const { return settings_->currentTab(); }

    // Shows the settings window on the tab chosen last, centred on the catalogue window when it opens.
    void showSettings();

private:
    void makeMenus();
    void refreshCommands();
    void startStartupTasks();
    // True while the library is neither loading nor running work, read when the update checker asks.
    AppUpdate::CanRestart canRestart() const;

    // In the order of what refers to what: the windows, made last and destroyed first, hold references to
    // the model and the update checker.
    std::shared_ptr<QtFileChooser> fileChooser_;
    std::unique_ptr<TonwickModel> model_;
    std::shared_ptr<MessageBoxPresenter> updateAlerts_;
    std::unique_ptr<AppUpdate> updates_;
    std::unique_ptr<CatalogueWindow> window_;
    // Stopped when the application object goes, which ends the start-up tasks.
    std::stop_source startupTasks_;
    // Owned by the catalogue window.
    SettingsWindow* settings_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* openSettings_ = nullptr;
    QAction* analyzeFiles_ = nullptr;
    QAction* analyzeCD_ = nullptr;
};

} // namespace tonwick
