/*
 * Checks the text and buttons that appUpdateAlerts::offer builds from a release, the installed
 * version and a flag telling whether a restart is possible. One test runs a table of release notes
 * through the same call; the other passes false for the flag and expects an extra sentence and a
 * single button.
 */
#include "update/AppUpdateAlerts.h"

#include <gtest/gtest.h>

namespace tonwick {
namespace {

PublicAppRelease releaseWithNotes(std::optional<QString> notes) {
    return {"2.1", QUrl("https://downloads.larkmoor.org/utilities/tonwick/2.1/Tonwick.zip"), std::move(notes),
            QString(64, 'a')};
}

TEST(AppUpdateAlertsTest, OfferCarriesTheNotesUpToTheLimit) {
    // "e" with a combining acute accent is one user-perceived character of two code units.
    const QString accented = QStringLiteral("e\u0301");
    // The limit counts user-perceived characters, not code units: the last case feeds 1001 pairs,
    // which are 2002 code units, and expects 1000 pairs back. A cut after 1000 code units would
    // keep just 500 of them.
    const struct {
        const char* name;
        std::optional<QString> notes;
        QString informative;
    } cases[] = {
        {"absent", std::nullopt, "You have version 2.0."},
        {"empty", QString(), "You have version 2.0."},
        {"short", "Line one.\nLine two.", "You have version 2.0.\n\nLine one.\nLine two."},
        {"at the limit", QString(1000, 'x'), "You have version 2.0.\n\n" + QString(1000, 'x')},
        {"beyond the limit", QString(1001, 'x'), "You have version 2.0.\n\n" + QString(1000, 'x')},
        {"cut after whole characters", accented.repeated(1001),
         "You have version 2.0.\n\n" + accented.repeated(1000)},
    };
    // Absent and empty notes must both leave out the blank line that otherwise separates the notes
    // from the version sentence.
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const UpdateAlert alert =
            appUpdateAlerts::offer("Tonwick", releaseWithNotes(example.notes), "2.0", true);
        EXPECT_EQ(alert.messageText, "Tonwick 2.1 is available");
        EXPECT_EQ(alert.informativeText, example.informative);
        EXPECT_EQ(alert.buttons, QStringList({"Download and Restart", "Later"}));
    }
}

TEST(AppUpdateAlertsTest, OfferWhileARestartIsNotPossibleSaysWhyAndOnlyConfirms) {
    const UpdateAlert alert = appUpdateAlerts::offer("Tonwick", releaseWithNotes("Fixes."), "", false);
    EXPECT_EQ(alert.informativeText,
              "You have version .\n\nFixes.\n\nFinish the current operation before restarting to update.");
    EXPECT_EQ(alert.buttons, QStringList{"OK"});
}

} // namespace
} // namespace tonwick
