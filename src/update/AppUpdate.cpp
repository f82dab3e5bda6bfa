/*
 * Runs the update check as coroutines on the GUI thread. checkForUpdates guards against a second
 * run, owns the busy state and turns failures into alerts, while runCheck does the steps: fetch,
 * compare, offer, prepare, hand over, terminate. The checker can be destroyed during any wait, so
 * both hold a QPointer to it and their own share of the presenter, and test the pointer before
 * touching members again. The menu title is also control state: it tells whether a failure came
 * after acceptance.
 */
#include "update/AppUpdate.h"

#include "platform/Assign.h"
#include "platform/files/LocalFolder.h"
#include "platform/files/LocalPath.h"
#include "platform/work/Cancellation.h"
#include "update/AppUpdateAlerts.h"
#include "update/ReleaseVersion.h"
#include "update/UpdateErrorDescription.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <exception>
#include <utility>

namespace tonwick {
namespace {

// The checker was destroyed while the flow waited; nothing of it may be touched any more.
struct CheckerGone {};

} // namespace

AppUpdate::AppUpdate(std::shared_ptr<UpdatePresenter> presenter, Setup setup, QObject* parent)
    : QObject(parent)
    , presenter_(std::move(presenter))
    , setup_(std::move(setup))
    , checkAtStartup_(setup_.defaults->value(checkAtStartupKey, false).toBool()) {}

QString AppUpdate::installedVersion() const {
    return setup_.bundle.infoString("CFBundleShortVersionString").value_or(QString());
}

void AppUpdate::setCheckAtStartup(bool enabled) {
    // Written before the signal fires, so a slot that reads the settings finds the new value.
    setup_.defaults->setValue(checkAtStartupKey, enabled);
    assign(this, checkAtStartup_, enabled, &AppUpdate::checkAtStartupChanged);
}

void AppUpdate::setDidCheckAtStartup(bool value) {
    assign(this, didCheckAtStartup_, value, &AppUpdate::didCheckAtStartupChanged);
}

void AppUpdate::setBusy(bool value) {
    assign(this, busy_, value, &AppUpdate::busyChanged);
}

void AppUpdate::setMenuTitle(QString value) {
    assign(this, menuTitle_, std::move(value), &AppUpdate::menuTitleChanged);
}

QCoro::Task<> AppUpdate::checkAtStartupIfNeeded(CanRestart canRestart, std::stop_token token) {
    if (didCheckAtStartup_)
        co_return;
    // Set before the check is awaited, so a second call during the wait returns at once. It is set
    // even with the setting off: switching it on later starts no check in this launch.
    setDidCheckAtStartup(true);
    if (checkAtStartup_)
        co_await checkForUpdates(true, std::move(canRestart), std::move(token));
}

QCoro::Task<> AppUpdate::checkForUpdates(bool atStartup, CanRestart canRestart, std::stop_token token) {
    if (busy_)
        co_return;
    const QPointer<AppUpdate> self(this);
    const std::shared_ptr<UpdatePresenter> presenter = presenter_;
    // Nothing is awaited between the busy test and this line, so two calls on the GUI thread
    // cannot both get past it.
    setBusy(true);
    setMenuTitle(checkingTitle);
    // The exception is carried out of the handler because C++ forbids co_await inside a catch
    // block.
    std::exception_ptr failure;
    try {
        co_await runCheck(atStartup, std::move(canRestart), token);
    } catch (const CheckerGone&) {
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !token.stop_requested()) {
        const QString description = updateErrorDescription(failure);
        // runCheck sets this title once the offer is accepted, so the title must not be reset
        // before this test. An accepted update reports its failure even at start-up; an earlier
        // failure is shown only for a manual check.
        if (menuTitle_ == downloadingTitle)
            co_await presenter->runAlert(appUpdateAlerts::installFailed(description));
        else if (!atStartup)
            co_await presenter->runAlert(appUpdateAlerts::checkFailed(description));
        // The checker may also have been destroyed while the alert was open.
        if (!self)
            co_return;
    }
    // Reset only after the alert closes, so no second check can start behind it.
    setBusy(false);
    setMenuTitle(idleTitle);
}

QCoro::Task<> AppUpdate::runCheck(bool atStartup, CanRestart canRestart, std::stop_token token) {
    const QPointer<AppUpdate> self(this);
    const std::shared_ptr<UpdatePresenter> presenter = presenter_;
    const auto stillHere = [&self] {
        if (!self)
            throw CheckerGone{};
    };

    const PublicAppRelease release = co_await setup_.fetchRelease(setup_.product, token);
    stillHere();
    throwIfCancelled(token);
    // The user may have switched the setting off during the fetch; the start-up check then ends
    // without a word.
    if (atStartup && !checkAtStartup_)
        co_return;

    const QString installedVersion = this->installedVersion();
    const std::optional<ParsedVersion> running = parseVersion(installedVersion);
    const std::optional<ParsedVersion> offered = parseVersion(release.version);
    if (!running || !offered)
        throw QorvelManagedInstallError(QorvelManagedInstallError::invalidRelease);
    if (!isNewerVersion(*offered, *running)) {
        if (!atStartup)
            co_await presenter->runAlert(appUpdateAlerts::upToDate(setup_.appName, installedVersion));
        co_return;
    }

    const bool accepted = co_await presentUpdateAlert(release, installedVersion, canRestart);
    stillHere();
    if (!accepted)
        co_return;
    // Asked again because the answer may have changed while the offer was open.
    if (!canRestart()) {
        co_await presenter->runAlert(appUpdateAlerts::restartNotPossible());
        co_return;
    }
    // Comes before the bundle identifier test, so that a missing identifier is also reported as a
    // failed installation.
    setMenuTitle(downloadingTitle);
    const std::optional<QString> bundleID = setup_.bundle.infoString("CFBundleIdentifier");
    if (!bundleID)
        throw QorvelSelfUpdaterError(QorvelSelfUpdaterError::wrongApp);

    const QorvelPreparedApp prepared = co_await setup_.prepareUpdate(release, *bundleID, token);
    // stillHere would throw too early here: the prepared folder has to be removed first, which
    // works without the checker because removePreparedFolder is static.
    if (!self) {
        removePreparedFolder(false, prepared);
        throw CheckerGone{};
    }
    // Nothing is awaited from the last test of canRestart to the end of the application.
    bool installed = false;
    std::exception_ptr handOverFailure;
    try {
        // Inside the try block, so that a cancellation also passes through the folder removal
        // before it is rethrown.
        throwIfCancelled(token);
        if (canRestart()) {
            setup_.scheduleUpdate(prepared, canRestart);
            installed = true;
        }
    } catch (...) {
        handOverFailure = std::current_exception();
    }
    removePreparedFolder(installed, prepared);
    if (handOverFailure)
        std::rethrow_exception(handOverFailure);
    if (!installed) {
        co_await presenter->runAlert(appUpdateAlerts::restartNotPossible());
        co_return;
    }
    presenter->terminateApplication();
}

QCoro::Task<bool> AppUpdate::presentUpdateAlert(PublicAppRelease release, QString installedVersion,
                                                CanRestart canRestart) {
    // Read once, so the buttons shown and the reading of the press agree. When no restart is
    // possible the alert has only "OK", and pressing it must not count as acceptance, whatever its
    // number.
    const bool restartPossible = canRestart();
    const std::shared_ptr<UpdatePresenter> presenter = presenter_;
    const int pressed = co_await presenter->runAlert(
        appUpdateAlerts::offer(setup_.appName, release, installedVersion, restartPossible));
    co_return restartPossible&& pressed == appUpdateAlerts::downloadAndRestart;
}

void AppUpdate::removePreparedFolder(bool installed, const QorvelPreparedApp& update) {
    if (installed)
        return;
    // A failed removal is swallowed so that it cannot replace the hand-over failure runCheck is
    // about to rethrow.
    try {
        removeFolderTree(localPathBytes(update.directory));
    } catch (const std::exception&) {
    }
}

} // namespace tonwick
