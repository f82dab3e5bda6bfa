/*
 * Runs update checks against fakes and compares the alerts, state changes and hand-overs that
 * result. The fixture builds its AppUpdate on first use, with lambdas that lead the fetch, the
 * preparation and the scheduling back to its own methods; these record their arguments and then
 * answer or fail as the test has set. A test therefore sets the fields first, runs the check and
 * reads the records afterwards. The presenter answers from a list of button indexes and can run a
 * hook while an alert is up. Failures of the separate phases share one parameterised test.
 */
#include "update/AppUpdate.h"

#include "platform/http/HttpError.h"
#include "platform/json/JsonCoding.h"
#include "platform/work/Cancellation.h"
#include "support/ManualSleeper.h"
#include "support/TestEnvironment.h"
#include "support/ThrownError.h"
#include "update/AppUpdateAlerts.h"
#include "update/selfupdater/BundleFixtures.h"
#include "update/selfupdater/SelfUpdaterErrors.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace tonwick {
namespace {

using namespace std::chrono_literals;

const QString bundleID = "org.larkmoor.tonwick";

// The checksum has the 64 digits of a SHA-256 in hex but belongs to no file, since the fixture's
// prepare() downloads nothing.
PublicAppRelease releaseOf(QString version, std::optional<QString> notes = std::nullopt) {
    return {version, QUrl("https://downloads.larkmoor.org/utilities/tonwick/" + version + "/Tonwick.zip"),
            std::move(notes), QString(64, 'a')};
}

// Answers alerts with the buttons it is given, in order (the first button when none is left), and records
// what it showed and whether it ended the application.
class ScriptedPresenter final : public UpdatePresenter {
public:
    // The hook runs after the alert is recorded and before the answer is returned, so a test can
    // change the world between the offer and its acceptance. With answers {1}, the first alert
    // gets 1 and later ones get 0.
    QCoro::Task<int> runAlert(UpdateAlert alert) override {
        alerts.append(alert);
        if (onAlert)
            onAlert(alert);
        co_return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    void terminateApplication() override { ++terminations; }

    QList<int> answers;
    std::function<void(const UpdateAlert&)> onAlert;
    QList<UpdateAlert> alerts;
    int terminations = 0;
};

// Both properties as they stood at one change signal. The defaulted comparison lets a test compare
// whole lists of them.
struct State {
    bool busy;
    QString menuTitle;
    bool operator==(const State&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print the states of a failed
// comparison.
void PrintTo(const State& state, std::ostream* out) {
    *out << (state.busy ? "busy, " : "idle, ") << state.menuTitle.toStdString();
}

// The arrangements of the failure table set the fakes up, so the fixture's parts are public.
class AppUpdateTest : public ::testing::Test {
public:
    void SetUp() override {
        // The installed version is 2.0, so the default release 2.1 is newer. No checker exists
        // yet, and a test may still rewrite the bundle or the settings.
        test::writeBundle(bundleRoot, {.identifier = bundleID, .version = "2.0"});
        // Start-up checks run unless a test switches them off.
        defaults->clear();
        defaults->setValue("checkForUpdatesAtStartup", true);
    }

    void TearDown() override {
        // The checker goes before the bundle and the settings it was built on. The update folder
        // needs its own removal below, because it lies in the temporary folder and not among the
        // fixtures.
        checker_.reset();
        QDir(fixtures).removeRecursively();
        QDir(updateFolder).removeRecursively();
        defaults->clear();
    }

    // Builds the checker on the first call, so whatever a test arranges before that is what the
    // checker starts from; later calls return the same object. The signals are connected after
    // construction, so the states hold only later changes.
    AppUpdate& checker() {
        if (!checker_) {
            AppUpdate::Setup setup;
            setup.defaults = defaults;
            // The lambdas capture the fixture, which therefore has to outlive a run, even one
            // whose checker has been destroyed.
            setup.fetchRelease = [this](QString product, std::stop_token token) {
                return fetch(std::move(product), std::move(token));
            };
            setup.prepareUpdate = [this](PublicAppRelease offered, QString identifier,
                                         std::stop_token token) {
                return prepare(std::move(offered), std::move(identifier), std::move(token));
            };
            setup.scheduleUpdate = [this](const QorvelPreparedApp& update,
                                          const AppUpdate::CanRestart& shouldSchedule) {
                schedule(update, shouldSchedule);
            };
            setup.bundle = Bundle(bundleRoot);
            checker_ = std::make_unique<AppUpdate>(presenter, std::move(setup));
            // Each signal records both properties, which makes their order visible: a check that
            // starts gives {true, "Check for Updates…"} and then {true, "Checking for Updates…"}.
            const auto record = [this] { states.append({checker_->busy(), checker_->menuTitle()}); };
            QObject::connect(checker_.get(), &AppUpdate::busyChanged, record);
            QObject::connect(checker_.get(), &AppUpdate::menuTitleChanged, record);
        }
        return *checker_;
    }

    // Reads libraryBusy at each call, not when the function is made, so a change in the middle of
    // a run is seen by the next question.
    AppUpdate::CanRestart canRestart() {
        return [this] { return !libraryBusy; };
    }

    void check(bool atStartup, std::stop_token token = {}) {
        QCoro::waitFor(checker().checkForUpdates(atStartup, canRestart(), std::move(token)));
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const UpdateAlert& alert : presenter->alerts)
            texts.append(alert.messageText);
        return texts;
    }

    // Both parts are needed: at the end of a run busy falls first and the title changes back after
    // it, so the flag alone would not show that the run has tidied up.
    bool isIdle() { return !checker().busy() && checker().menuTitle() == "Check for Updates…"; }

    // The product is recorded before the hold, so a test can count the fetches begun while one is
    // still waiting. A held fetch goes on when the gate fires or ends when its token is stopped.
    // The hook comes before the failure and the answer, and so acts while the check still awaits
    // the result.
    QCoro::Task<PublicAppRelease> fetch(QString product, std::stop_token token) {
        fetchedProducts.append(product);
        if (holdFetch)
            co_await gate.sleeper()(0ms, token);
        if (onFetched)
            onFetched();
        if (fetchFailure)
            std::rethrow_exception(fetchFailure);
        // A copy: QCoro's co_return moves from any lvalue it is given.
        co_return PublicAppRelease(release);
    }

    // Ignores its token, so a stop requested during the preparation still yields a finished
    // update, which the checker itself has to discard.
    QCoro::Task<QorvelPreparedApp> prepare(PublicAppRelease offered, QString identifier, std::stop_token) {
        preparations.append({offered, identifier});
        titleDuringPreparation = checker().menuTitle();
        if (onPrepare)
            onPrepare();
        // Thrown before the folder is written: a failed preparation leaves nothing on disk here.
        if (prepareFailure)
            std::rethrow_exception(prepareFailure);
        // The folder as a preparation leaves it: the archive and the unpacked bundle.
        test::writeBundle(updateFolder + "/unpacked/Tonwick.app", {.version = offered.version});
        co_return QorvelPreparedApp{QUrl::fromLocalFile(updateFolder),
                                    QUrl::fromLocalFile(updateFolder + "/unpacked/Tonwick.app"), identifier,
                                    offered.version};
    }

    // Asks the last-moment question before it fails, so the answer is on record in failing runs
    // too. That answer is not acted on; scheduleFailure alone decides how the hand-over ends.
    void schedule(const QorvelPreparedApp& update, const AppUpdate::CanRestart& shouldSchedule) {
        scheduled.append(update);
        lastMomentTest = shouldSchedule();
        if (scheduleFailure)
            std::rethrow_exception(scheduleFailure);
    }

    // Declared ahead of bundleRoot, which is built from it: members are initialised in the order
    // of their declaration.
    const QString fixtures = test::testRoot() + "/app-update";
    const QString bundleRoot = fixtures + "/Tonwick.app";
    const QString updateFolder = test::temporaryFolder() + "/qorvel-apps-TEST";
    const std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(test::testRoot() + "/defaults.ini", QSettings::IniFormat);
    const std::shared_ptr<ScriptedPresenter> presenter = std::make_shared<ScriptedPresenter>();

    PublicAppRelease release = releaseOf("2.1");
    bool holdFetch = false;
    test::ManualSleeper gate;
    std::function<void()> onFetched;
    // Here and in the two pointers below, null means that the phase succeeds.
    std::exception_ptr fetchFailure;
    std::function<void()> onPrepare;
    std::exception_ptr prepareFailure;
    std::exception_ptr scheduleFailure;
    bool libraryBusy = false;

    QStringList fetchedProducts;
    QList<std::pair<PublicAppRelease, QString>> preparations;
    QString titleDuringPreparation;
    QList<QorvelPreparedApp> scheduled;
    // Empty until schedule() has run, which tells a question never asked from one answered with
    // false.
    std::optional<bool> lastMomentTest;
    QList<State> states;

    // Test bodies are classes derived from the fixture and cannot reach the private pointer. A
    // later call of checker() would build a new one.
    void destroyChecker() { checker_.reset(); }

private:
    std::unique_ptr<AppUpdate> checker_;
};

TEST_F(AppUpdateTest, StartsIdleWithTheStoredSettingAndStoresEveryAssignment) {
    defaults->remove("checkForUpdatesAtStartup");
    EXPECT_TRUE(isIdle());
    EXPECT_FALSE(checker().checkAtStartup());
    EXPECT_FALSE(checker().didCheckAtStartup());
    EXPECT_EQ(checker().appName(), "Tonwick");
    EXPECT_EQ(checker().product(), "tonwick");

    int changes = 0;
    QObject::connect(&checker(), &AppUpdate::checkAtStartupChanged, [&] { ++changes; });
    // The setting is already false, so this assignment stores the key that was missing but signals
    // no change; the assignment of true below signals one.
    checker().setCheckAtStartup(false);
    EXPECT_EQ(defaults->value("checkForUpdatesAtStartup"), QVariant(false));
    EXPECT_EQ(changes, 0);
    checker().setCheckAtStartup(true);
    EXPECT_EQ(changes, 1);
    defaults->sync();
    EXPECT_EQ(
        QSettings(defaults->fileName(), QSettings::IniFormat).value("checkForUpdatesAtStartup").toBool(),
        true);

    // Only the settings are filled in, since this second checker is asked for the stored value and
    // never runs a check.
    AppUpdate::Setup setup;
    setup.defaults = defaults;
    EXPECT_TRUE(AppUpdate(presenter, std::move(setup)).checkAtStartup());
}

TEST_F(AppUpdateTest, SameOrOlderReleaseIsReportedOnlyToAManualCheck) {
    for (const QString version : {"2.0", "2.0.0.0", "1.9.9"}) {
        for (const bool atStartup : {false, true}) {
            SCOPED_TRACE(version.toStdString() + (atStartup ? " at start-up" : " manual"));
            presenter->alerts.clear();
            release = releaseOf(version);
            check(atStartup);
            if (atStartup)
                EXPECT_TRUE(presenter->alerts.isEmpty());
            else
                EXPECT_EQ(
                    presenter->alerts,
                    QList<UpdateAlert>({{"You’re up to date", "Installed version: Tonwick 2.0.", {"OK"}}}));
            EXPECT_TRUE(preparations.isEmpty());
            EXPECT_TRUE(isIdle());
        }
    }
    // Three versions in two modes make six fetches through one checker, so each run left it able
    // to start the next.
    EXPECT_EQ(fetchedProducts, QStringList(6, "tonwick"));
}

TEST_F(AppUpdateTest, DecliningTheOfferEndsTheRun) {
    release = releaseOf("2.1", "Faster analysis.");
    // Index 1 is "Later", the second button of the offer.
    presenter->answers = {1};
    check(false);
    EXPECT_EQ(presenter->alerts, QList<UpdateAlert>({{"Tonwick 2.1 is available",
                                                      "You have version 2.0.\n\nFaster analysis.",
                                                      {"Download and Restart", "Later"}}}));
    EXPECT_TRUE(preparations.isEmpty());
    // Busy rises before the title changes and falls before it changes back. No download title
    // appears, because the run ended at the offer.
    EXPECT_EQ(states, QList<State>({{true, "Check for Updates…"},
                                    {true, "Checking for Updates…"},
                                    {false, "Checking for Updates…"},
                                    {false, "Check for Updates…"}}));
}

TEST_F(AppUpdateTest, AcceptedUpdateIsPreparedHandedOverAndEndsTheApplication) {
    presenter->answers = {appUpdateAlerts::downloadAndRestart};
    // A start-up check shows the offer just as a manual one does.
    check(true);
    ASSERT_EQ(preparations.size(), 1);
    EXPECT_EQ(preparations.first().first, release);
    EXPECT_EQ(preparations.first().second, bundleID);
    EXPECT_EQ(titleDuringPreparation, "Downloading Update…");
    ASSERT_EQ(scheduled.size(), 1);
    EXPECT_EQ(scheduled.first().directory, QUrl::fromLocalFile(updateFolder));
    EXPECT_EQ(lastMomentTest, true);
    EXPECT_EQ(presenter->terminations, 1);
    EXPECT_EQ(messageTexts(), QStringList{"Tonwick 2.1 is available"});
    // The swap script removes the update folder once it has replaced the bundle.
    EXPECT_TRUE(QFileInfo(updateFolder + "/unpacked/Tonwick.app").isDir());
}

TEST_F(AppUpdateTest, TheLastMomentTestIsTheLibrarysState) {
    presenter->answers = {appUpdateAlerts::downloadAndRestart};
    // A cancellation out of the hand-over ends the run without ending the application, even though
    // the last-moment test had answered true.
    scheduleFailure = std::make_exception_ptr(CancellationError{});
    check(false);
    EXPECT_EQ(lastMomentTest, true);
    EXPECT_EQ(presenter->terminations, 0);
}

struct FailureCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool atStartup;
    // Runs before the checker is built, so it can change the installed bundle as well as the
    // fakes.
    std::function<void(AppUpdateTest&)> arrange;
    // Message and informative text of the last alert; none when nothing but the offer is shown.
    std::optional<std::pair<QString, QString>> alert;
};

class AppUpdateFailureTest : public AppUpdateTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppUpdateFailureTest, ShowsTheAlertOfItsPhaseAndEndsIdle) {
    const FailureCase& failure = GetParam();
    presenter->answers = {appUpdateAlerts::downloadAndRestart};
    failure.arrange(*this);
    check(failure.atStartup);
    // Drops the offer, if one came first. A failed preparation shows the offer and then the error,
    // and mid(1) leaves the error; an unreachable feed shows no offer, and its alert is kept as it
    // is.
    const QList<UpdateAlert> errors =
        presenter->alerts.size() > 0 && presenter->alerts.first().messageText.endsWith(" is available")
            ? presenter->alerts.mid(1)
            : presenter->alerts;
    if (failure.alert) {
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first(), (UpdateAlert{failure.alert->first, failure.alert->second, {"OK"}}));
    } else {
        EXPECT_TRUE(errors.isEmpty());
    }
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(presenter->terminations, 0);
    // Matters most when the hand-over fails: prepare() has written the folder by then, and the
    // checker has to remove it.
    EXPECT_FALSE(QFileInfo::exists(updateFolder));
}

// Taken from an equal error, so the test demands that the error's own text reaches the alert
// without fixing its wording.
const QString unreachable =
    URLError(URLError::Code::cannotFindHost, QUrl("https://updates.larkmoor.org/")).what();
const QString invalidRelease = "The release URL or checksum is not valid.";

void failFetch(AppUpdateTest& test) {
    test.fetchFailure = std::make_exception_ptr(
        URLError(URLError::Code::cannotFindHost, QUrl("https://updates.larkmoor.org/")));
}
// The suffix keeps the version from being parsed, and the check fails before anything is offered.
void offerUnparsableVersion(AppUpdateTest& test) {
    test.release = releaseOf("2.1-beta");
}
void installWithoutVersion(AppUpdateTest& test) {
    test::writeBundle(test.bundleRoot, {.identifier = bundleID, .version = std::nullopt});
}
// The missing identifier comes to light only after the offer is accepted, so this case belongs to
// the installation phase and its alert.
void installWithoutIdentifier(AppUpdateTest& test) {
    test::writeBundle(test.bundleRoot, {.identifier = std::nullopt, .version = "2.0"});
}
void failPreparation(AppUpdateTest& test) {
    test.prepareFailure = std::make_exception_ptr(QorvelSelfUpdaterError(QorvelSelfUpdaterError::checksum));
}
void failHandOver(AppUpdateTest& test) {
    test.scheduleFailure =
        std::make_exception_ptr(QorvelSelfUpdaterError(QorvelSelfUpdaterError::readOnlyLocation));
}
// Decodes an unusable record to obtain the decoder's real exception, so that the alert text is
// tested with the type that occurs in use.
void refuseDecodedRecord(AppUpdateTest& test) {
    test.fetchFailure =
        test::errorThrownBy([] { PublicAppRelease::fromJson(json::Json::parse(R"({"version": 2})")); });
}

// At start-up, a failure before the offer stays silent, hence std::nullopt; one after the
// acceptance is shown in both modes.
INSTANTIATE_TEST_SUITE_P(
    Phases, AppUpdateFailureTest,
    ::testing::Values(
        FailureCase{"FeedUnreachable", false, failFetch, {{"Couldn’t check for updates", unreachable}}},
        FailureCase{"FeedUnreachableAtStartup", true, failFetch, std::nullopt},
        FailureCase{"RecordNotDecoded",
                    false,
                    refuseDecodedRecord,
                    {{"Couldn’t check for updates",
                      "The data couldn’t be read because it isn’t in the correct format."}}},
        FailureCase{"ReleaseVersionUnparsable",
                    false,
                    offerUnparsableVersion,
                    {{"Couldn’t check for updates", invalidRelease}}},
        FailureCase{"InstalledVersionMissing",
                    false,
                    installWithoutVersion,
                    {{"Couldn’t check for updates", invalidRelease}}},
        FailureCase{"InstalledVersionMissingAtStartup", true, installWithoutVersion, std::nullopt},
        FailureCase{
            "NoBundleIdentifierAtStartup",
            true,
            installWithoutIdentifier,
            {{"Couldn’t install the update", "The downloaded update is for a different app or version."}}},
        FailureCase{
            "PreparationFailsAtStartup",
            true,
            failPreparation,
            {{"Couldn’t install the update", "The downloaded update did not match its published checksum."}}},
        FailureCase{
            "HandOverFails",
            false,
            failHandOver,
            {{"Couldn’t install the update", "Move the app to a folder you can write to before updating."}}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The presenter has no scripted answer and returns 0, which accepts an ordinary offer. Here 0 is
// "OK", and the empty preparations show that it is not taken for acceptance.
TEST_F(AppUpdateTest, BusyLibraryAtTheOfferLeavesOnlyOK) {
    libraryBusy = true;
    check(false);
    EXPECT_EQ(
        presenter->alerts,
        QList<UpdateAlert>({{"Tonwick 2.1 is available",
                             "You have version 2.0.\n\nFinish the current operation before restarting to "
                             "update.",
                             {"OK"}}}));
    EXPECT_TRUE(preparations.isEmpty());
    EXPECT_TRUE(isIdle());
}

TEST_F(AppUpdateTest, LibraryBusyAfterAcceptanceDownloadsNothing) {
    // The offer was composed while the library was idle; it turns busy before the answer arrives,
    // so only a second question after the acceptance can notice it.
    presenter->onAlert = [this](const UpdateAlert&) { libraryBusy = true; };
    check(false);
    EXPECT_EQ(messageTexts(), QStringList({"Tonwick 2.1 is available", "Update available"}));
    EXPECT_EQ(presenter->alerts.last().informativeText,
              "Finish the current operation before restarting to update.");
    EXPECT_TRUE(preparations.isEmpty());
    EXPECT_TRUE(isIdle());
}

TEST_F(AppUpdateTest, LibraryBusyDuringTheDownloadDiscardsThePreparedUpdate) {
    // The library turns busy after the questions at the offer and the acceptance have passed. The
    // checker has to ask again once the update is prepared, and it does so before the hand-over,
    // as the empty scheduled list shows.
    onPrepare = [this] { libraryBusy = true; };
    check(false);
    EXPECT_EQ(messageTexts(), QStringList({"Tonwick 2.1 is available", "Update available"}));
    EXPECT_EQ(preparations.size(), 1);
    EXPECT_TRUE(scheduled.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(updateFolder));
    EXPECT_TRUE(isIdle());
}

TEST_F(AppUpdateTest, CancelledCheckShowsNothing) {
    // Cancelled during the fetch, then during the preparation.
    for (const bool duringPreparation : {false, true}) {
        SCOPED_TRACE(duringPreparation ? "preparation" : "fetch");
        presenter->alerts.clear();
        std::stop_source task;
        holdFetch = !duringPreparation;
        // Set anew in each round, because it refers to that round's stop source.
        onPrepare = [&task] { task.request_stop(); };
        auto running = checker().checkForUpdates(false, canRestart(), task.get_token());
        // Ends the held fetch in the first round. In the second the hook has already requested the
        // stop, and another request changes nothing.
        task.request_stop();
        QCoro::waitFor(std::move(running));
        EXPECT_EQ(messageTexts(),
                  duringPreparation ? QStringList{"Tonwick 2.1 is available"} : QStringList());
        EXPECT_TRUE(scheduled.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(updateFolder));
        EXPECT_TRUE(isIdle());
    }
}

TEST_F(AppUpdateTest, ACheckStartedWhileOneRunsDoesNothing) {
    holdFetch = true;
    presenter->answers = {1};
    // A QCoro task starts at once, so this call runs as far as the closed gate and returns with
    // the check under way.
    auto first = checker().checkForUpdates(false, canRestart());
    const QList<State> before = states;
    // The gate is still closed here, so this wait can end only if the second check returns without
    // joining the first.
    QCoro::waitFor(checker().checkForUpdates(false, canRestart()));
    EXPECT_EQ(states, before);
    EXPECT_EQ(fetchedProducts.size(), 1);
    gate.fireAll();
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(messageTexts(), QStringList{"Tonwick 2.1 is available"});
    EXPECT_TRUE(isIdle());
}

TEST_F(AppUpdateTest, StartupRuleConsidersTheCheckOncePerLaunch) {
    // Changed before checker() is first called, so the checker is built with the setting off.
    defaults->setValue("checkForUpdatesAtStartup", false);
    QCoro::waitFor(checker().checkAtStartupIfNeeded(canRestart()));
    EXPECT_TRUE(checker().didCheckAtStartup());
    EXPECT_TRUE(fetchedProducts.isEmpty());
    // Switched on later in the same launch: it counts from the next launch.
    checker().setCheckAtStartup(true);
    QCoro::waitFor(checker().checkAtStartupIfNeeded(canRestart()));
    EXPECT_TRUE(fetchedProducts.isEmpty());
}

TEST_F(AppUpdateTest, StartupCheckRunsWhenTheSettingIsOn) {
    presenter->answers = {1};
    QCoro::waitFor(checker().checkAtStartupIfNeeded(canRestart()));
    // The second call fetches nothing; the single product below comes from the first.
    QCoro::waitFor(checker().checkAtStartupIfNeeded(canRestart()));
    EXPECT_EQ(fetchedProducts, QStringList{"tonwick"});
    EXPECT_EQ(messageTexts(), QStringList{"Tonwick 2.1 is available"});
}

TEST_F(AppUpdateTest, SwitchingTheSettingOffDuringTheStartupFetchEndsSilently) {
    // Runs inside the fetch. Release 2.1 would be offered, so the silence shows that the setting
    // is read again after the fetch.
    onFetched = [this] { checker().setCheckAtStartup(false); };
    QCoro::waitFor(checker().checkAtStartupIfNeeded(canRestart()));
    EXPECT_TRUE(presenter->alerts.isEmpty());
    EXPECT_TRUE(isIdle());
}

TEST_F(AppUpdateTest, ACheckerDestroyedDuringTheFetchLeavesTheRunAlone) {
    holdFetch = true;
    auto running = checker().checkForUpdates(false, canRestart());
    // The run is suspended at the gate. Once that fires, it resumes without its checker and has to
    // end without an alert, although the fetch delivers a newer release.
    destroyChecker();
    gate.fireAll();
    QCoro::waitFor(std::move(running));
    EXPECT_TRUE(presenter->alerts.isEmpty());
}

} // namespace
} // namespace tonwick
