/*
 * Wires the model, the update checker and the windows together and runs the process from start to
 * exit. The entry point claims the single instance, clears update leftovers and starts the disc
 * mounter before it constructs the application object. That object's constructor makes the menus
 * and connects the busy-state signals to one refresh routine. Showing the window then starts the
 * library load and the update check as separate coroutines, and destruction asks the update check
 * to stop.
 */
#include "interface/TonwickApp.h"

#include "interface/AboutBox.h"
#include "interface/common/ApplicationIcon.h"
#include "interface/common/Icons.h"
#include "platform/SingleInstance.h"
#include "platform/discs/DiscMounter.h"
#include "platform/work/Cancellation.h"
#include "platform/work/PostedStart.h"
#include "update/selfupdater/SwapDebris.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include <cstdio>

namespace tonwick {
namespace {

// The pointer is taken by value so that the coroutine's frame keeps its own copy, and it is tested
// again after the await because the model may have been destroyed meanwhile. A cancelled load ends
// silently; other standard exceptions become the model's issue text.
QCoro::Task<> loadLibrary(QPointer<TonwickModel> model) {
    if (!model)
        co_return;
    try {
        co_await model->load();
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        if (model)
            model->setIssue(QString::fromUtf8(error.what()));
    }
}

} // namespace

// Initialisation follows the declaration order in the class, so the header must keep the chooser
// before the model, the presenter before the updater, and window_ before settings_: each later
// member uses the earlier ones here.
TonwickApp::TonwickApp(AppUpdate::Setup updateSetup)
    : fileChooser_(std::make_shared<QtFileChooser>())
    , model_(std::make_unique<TonwickModel>(fileChooser_))
    , updateAlerts_(std::make_shared<MessageBoxPresenter>())
    , updates_(std::make_unique<AppUpdate>(updateAlerts_, std::move(updateSetup)))
    , window_(std::make_unique<CatalogueWindow>(*model_))
    , settings_(new SettingsWindow(*model_, *updates_, window_.get())) {
    // The chooser and the presenter had to exist before the model and the updater that take them,
    // so they are told of the window only now that it exists.
    fileChooser_->setWindow(window_.get());
    updateAlerts_->setWindow(window_.get());
    window_->resize(1210, 760);
    // Must precede the first refreshCommands call, which uses the menu actions without testing
    // them for null.
    makeMenus();
    connect(window_.get(), &CatalogueWindow::shown, this, &TonwickApp::startStartupTasks);
    for (auto signal : {&TonwickModel::loadingChanged, &TonwickModel::progressChanged})
        connect(model_.get(), signal, this, &TonwickApp::refreshCommands);
    for (auto signal : {&AppUpdate::busyChanged, &AppUpdate::menuTitleChanged})
        connect(updates_.get(), signal, this, &TonwickApp::refreshCommands);
    // Sets the initial enabled states and title, before any of the signals has arrived.
    refreshCommands();
}

// Destroying a std::stop_source does not request a stop, so it is requested here, while the
// members are still alive. The library load has no token and relies on its weak pointer instead.
TonwickApp::~TonwickApp() {
    startupTasks_.request_stop();
}

// The locals are destroyed in reverse order once the event loop returns: the application object
// with its windows first, then the disc mounter, then the instance claim, and last the
// QApplication, which widgets need for as long as they exist.
int TonwickApp::main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Qorvel"));
    QApplication::setApplicationName(QStringLiteral("Tonwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tonwick"));
    // The desktop entry's name: Wayland compositors match the windows to the entry and its icon by it.
    QApplication::setDesktopFileName(QStringLiteral("org.larkmoor.tonwick"));
    QApplication::setWindowIcon(applicationIcon());
    std::unique_ptr<SingleInstance> instance;
    try {
        // A second start shows the running copy's window instead.
        if (!(instance = SingleInstance::claim()))
            return 0;
    } catch (const std::exception& error) {
        // Not fatal: instance stays null, and this copy starts without listening for activation
        // requests.
        std::fprintf(stderr, "Tonwick: cannot tell whether Tonwick runs already: %s\n", error.what());
    }
    // Before anything else runs, clear what an interrupted self-update left behind.
    QorvelSelfUpdater::removeSwapDebris(QorvelSelfUpdater::InstalledApp::running());
    // Audio CDs in the drives appear as volumes while the application runs; quitting unmounts them.
    const std::unique_ptr<DiscMounter> discMounter = DiscMounter::forSystemDrives();
    TonwickApp app;
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::activationRequested, &app.window(), [&app] {
            QWidget& window = app.window();
            // Clears just the minimized bit, so a maximized window comes back maximized. A hidden
            // window needs show as well, since raising alone does not make it visible.
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.show();
            window.raise();
            window.activateWindow();
        });
    app.window().show();
    return QApplication::exec();
}

void TonwickApp::makeMenus() {
    QMenuBar* bar = window_->menuBar();
    QMenu* appMenu = bar->addMenu(QStringLiteral("&Tonwick"));
    QAction* about = appMenu->addAction(QStringLiteral("About Tonwick"));
    about->setObjectName(QStringLiteral("aboutMenuItem"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this,
            [this] { openAboutBox(updates_->installedVersion(), window_.get()); });
    checkForUpdates_ = appMenu->addAction(updates_->menuTitle());
    connect(checkForUpdates_, &QAction::triggered, this, [this] {
        // The call to canRestart builds the predicate; the model's busy state is read later, when
        // the predicate itself is called.
        startPosted(updates_.get(), [updates = updates_.get(), canRestart = canRestart()] {
            return updates->checkForUpdates(false, canRestart);
        });
    });
    appMenu->addSeparator();
    openSettings_ = appMenu->addAction(QStringLiteral("Settings…"));
    openSettings_->setMenuRole(QAction::PreferencesRole);
    // Ctrl+, whatever the desktop's own settings key, which is kept beside it.
    QList<QKeySequence> settingsKeys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    // Where the desktop's own key is Ctrl+, as well, the contains test keeps it from being listed
    // twice.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Preferences))
        if (!settingsKeys.contains(key))
            settingsKeys.append(key);
    openSettings_->setShortcuts(settingsKeys);
    connect(openSettings_, &QAction::triggered, this, &TonwickApp::showSettings);
    appMenu->addSeparator();
    QAction* quit = appMenu->addAction(QStringLiteral("Quit Tonwick"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence::Quit);
    // Queued, so quitting starts from the event loop after the menu has finished handling the
    // click.
    connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    analyzeFiles_ = file->addAction(icon(QStringLiteral("folder.badge.plus")),
                                    QStringLiteral("Analyze Files or Folders…"));
    analyzeFiles_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(analyzeFiles_, &QAction::triggered, this, [this] { model_->chooseFilesToAnalyze(); });
    analyzeCD_ = file->addAction(icon(QStringLiteral("opticaldisc")), QStringLiteral("Analyze Audio CD…"));
    analyzeCD_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(analyzeCD_, &QAction::triggered, this, [this] { window_->state().setChooseCD(true); });
    checkForUpdates_->setObjectName(QStringLiteral("checkForUpdatesMenuItem"));
    openSettings_->setObjectName(QStringLiteral("settingsMenuItem"));
    analyzeFiles_->setObjectName(QStringLiteral("analyzeFilesMenuItem"));
    analyzeCD_->setObjectName(QStringLiteral("analyzeCDMenuItem"));

    // The menus belong to the catalogue window, but their keys work in every window of the application, as
    // the menu bar of a desktop application does, whatever has focus.
    for (QMenu* menu : {appMenu, file})
        for (QAction* action : menu->actions())
            action->setShortcutContext(Qt::ApplicationShortcut);
}

void TonwickApp::showSettings() {
    settings_->present(*window_);
}

// Reads every state afresh instead of relying on which signal fired, so one slot serves the model
// and the updater and extra calls do no harm.
void TonwickApp::refreshCommands() {
    analyzeFiles_->setEnabled(!model_->isBusy());
    analyzeCD_->setEnabled(!model_->isBusy());
    checkForUpdates_->setText(updates_->menuTitle());
    checkForUpdates_->setEnabled(!updates_->busy());
}

// The predicate may outlive this call, so it holds the model weakly and answers false once the
// model is gone.
AppUpdate::CanRestart TonwickApp::canRestart() const {
    return [model = QPointer<TonwickModel>(model_.get())] { return model && !model->isBusy(); };
}

void TonwickApp::startStartupTasks() {
    startPosted(model_.get(), [model = QPointer<TonwickModel>(model_.get())] { return loadLibrary(model); });
    // The token comes from the source that the destructor stops, which is how a check still under
    // way learns that the application is going.
    startPosted(updates_.get(),
                [updates = updates_.get(), canRestart = canRestart(), token = startupTasks_.get_token()] {
                    return updates->checkAtStartupIfNeeded(canRestart, token);
                });
}

} // namespace tonwick
