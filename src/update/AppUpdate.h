#pragma once
// The application's one update checker: the user's start-up-check setting, the state the app menu shows
// (busy, menu title), and the check that asks the release feed, compares versions, talks to the user in
// modal alerts and hands an accepted update to the self-updater, after which the application ends. It lives
// on the GUI thread; each observed property emits its change signal only when its value changes.

#include "platform/Bundle.h"
#include "update/AppUpdateSteps.h"
#include "update/PublicAppRelease.h"
#include "update/ReleaseFeed.h"
#include "update/UpdatePresenter.h"
#include "update/selfupdater/QorvelPreparedApp.h"

#include <QCoroTask>
#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace tonwick {

class AppUpdate final : public QObject {
    Q_OBJECT

public:
    // Whether the application may restart now; read on the GUI thread each time the checker asks.
    using CanRestart = std::function<bool()>;
    // The release fetch: the product slug to its validated release record.
    using FetchRelease = std::function<QCoro::Task<PublicAppRelease>(QString product, std::stop_token)>;
    // Download and verification of an accepted release for the running bundle's identifier.
    using PrepareUpdate = std::function<QCoro::Task<QorvelPreparedApp>(PublicAppRelease release,
                                                                       QString bundleID, std::stop_token)>;
    // The hand-over to the swap script, with the last-moment test; throws when nothing was started.
    using ScheduleUpdate =
        std::function<void(const QorvelPreparedApp& update, const CanRestart& shouldSchedule)>;

    // The values the checker is created with.
    struct Setup {
        // Product name in the alert texts.
        QString appName = QStringLiteral("Tonwick");
        // Product slug of the feed path and the archive path.
        QString product = QStringLiteral("tonwick");
        // Where the setting is kept.
        std::shared_ptr<QSettings> defaults =
            std::make_shared<QSettings>(QStringLiteral("Qorvel"), QStringLiteral("Tonwick"));
        FetchRelease fetchRelease = &defaultFetchRelease;
        PrepareUpdate prepareUpdate = &defaultPrepareUpdate;
        ScheduleUpdate scheduleUpdate = &defaultScheduleUpdate;
        // The running application, whose Info.plist gives the installed version and the bundle identifier.
        Bundle bundle = Bundle::main();
    };

    static constexpr auto checkAtStartupKey = "checkForUpdatesAtStartup";
    static inline const QString idleTitle = QStringLiteral("Check for Updates…");
    static inline const QString checkingTitle = QStringLiteral("Checking for Updates…");
    static inline const QString downloadingTitle = QStringLiteral("Downloading Update…");

    AppUpdate(std::shared_ptr<UpdatePresenter> presenter, Setup setup, QObject* parent = nullptr);

    const QString& appName() const { return setup_.appName; }
    const QString& product() const { return setup_.product; }
    // The running application's version as its Info.plist gives it; empty when it names none.
    QString installedVersion() const;

    // Observed state.
    bool didCheckAtStartup() const { return didCheckAtStartup_; }
    bool checkAtStartup() const { return checkAtStartup_; }
    bool busy() const { return busy_; }
    const QString& menuTitle() const { return menuTitle_; }

    // Stores the setting under checkAtStartupKey, also when it does not change.
    void setCheckAtStartup(bool enabled);

    // The first call of a launch marks the start-up check as considered and, when the setting is on, runs
    // the check with atStartup true; later calls return at once.
    QCoro::Task<> checkAtStartupIfNeeded(CanRestart canRestart, std::stop_token token = {});

    // Returns at once while a check runs. Otherwise fetches the release record and, when it names a newer
    // version, offers it; an accepted update is prepared and handed to the swap script while canRestart
    // holds, and then the application ends. Every failure ends in an alert (none for a cancelled task, and
    // none before acceptance at start-up); the checker is idle again afterwards. Never throws.
    QCoro::Task<> checkForUpdates(bool atStartup, CanRestart canRestart, std::stop_token token = {});

signals:
    void didCheckAtStartupChanged();
    void checkAtStartupChanged();
    void busyChanged();
    void menuTitleChanged();

private:
    // The flow up to a hand-over; ends normally when the run just ends, throws for the error alerts.
    QCoro::Task<> runCheck(bool atStartup, CanRestart canRestart, std::stop_token token);
    // The offer; true when the user accepted it.
    QCoro::Task<bool> presentUpdateAlert(PublicAppRelease release, QString installedVersion,
                                         CanRestart canRestart);
    // Removes the update folder unless the update was handed over; a failure to remove it is ignored.
    static void removePreparedFolder(bool installed, const QorvelPreparedApp& update);

    void setDidCheckAtStartup(bool value);
    void setBusy(bool value);
    void setMenuTitle(QString value);

    const std::shared_ptr<UpdatePresenter> presenter_;
    const Setup setup_;
    bool didCheckAtStartup_ = false;
    bool checkAtStartup_ = false;
    bool busy_ = false;
    QString menuTitle_ = idleTitle;
};

} // namespace tonwick
