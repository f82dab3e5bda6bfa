/*
 * Checks how update alerts become message boxes and how the application is ended. runAlert() puts
 * the box on screen before it returns and hands back a pending answer. The tests therefore look up
 * the visible box, press a button or key, and then wait for the answer, which is the index of the
 * pressed button. The fixture's window is the parent of the boxes.
 */
#include "interface/update/MessageBoxPresenter.h"

#include "support/Screenshot.h"
#include "support/TaskOutcome.h"
#include "update/AppUpdateAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tonwick {
namespace {

// The notes are the only part that varies. Version 2.1 lies above the 2.0 that the tests pass to
// offer().
PublicAppRelease release(std::optional<QString> notes) {
    return {"2.1", QUrl("https://downloads.larkmoor.org/utilities/tonwick/2.1/Tonwick-2.1.zip"),
            std::move(notes), QString(64, 'a')};
}

// Returns null when no box is on screen. An answered box may still be in the list while hidden, so
// visibility decides and not mere existence.
QMessageBox* shownAlert() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

QStringList buttonTexts(const QMessageBox& box) {
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts.append(button->text());
    return texts;
}

class MessageBoxPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1210, 760);
        window.show();
        presenter.setWindow(&window);
    }

    // Declared before the presenter, so that it is destroyed after the presenter that was given
    // its address.
    QWidget window;
    MessageBoxPresenter presenter;
};

TEST_F(MessageBoxPresenterTest, ShowsEachAlertModallyWithItsTextsAndButtons) {
    const struct {
        const char* name;
        UpdateAlert alert;
    } alerts[] = {
        {"offer", appUpdateAlerts::offer(
                      "Tonwick", release("Faster loudness analysis.\nFixes for CD reading."), "2.0", true)},
        {"offer-while-busy", appUpdateAlerts::offer("Tonwick", release(std::nullopt), "2.0", false)},
        {"update-available", appUpdateAlerts::restartNotPossible()},
        {"up-to-date", appUpdateAlerts::upToDate("Tonwick", "2.0")},
        {"install-failed",
         appUpdateAlerts::installFailed("The downloaded update did not match its published checksum.")},
        {"check-failed",
         appUpdateAlerts::checkFailed("The server’s host name could not be found (updates.larkmoor.org)")},
    };
    // Each round must answer its box before the next alert opens, since shownAlert() returns the
    // first visible box it finds.
    for (const auto& [name, alert] : alerts) {
        SCOPED_TRACE(name);
        auto answer = presenter.runAlert(alert);
        QMessageBox* box = shownAlert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->text(), alert.messageText);
        EXPECT_EQ(box->informativeText(), alert.informativeText);
        EXPECT_EQ(buttonTexts(*box).size(), alert.buttons.size());
        // The order of the alert's buttons carries meaning: the first is the default and the last
        // answers Escape.
        EXPECT_EQ(box->defaultButton()->text(), alert.buttons.first());
        EXPECT_EQ(box->escapeButton()->text(), alert.buttons.last());
        test::saveScreenshot(*box, QStringLiteral("update-alert-") + name);
        box->escapeButton()->click();
        // The answer is an index counted from zero: with two buttons, pressing the last one gives
        // 2 - 1 = 1.
        EXPECT_EQ(test::waitForOutcome(std::move(answer)).value, alert.buttons.size() - 1);
        EXPECT_FALSE(box->isVisible());
    }
}

TEST_F(MessageBoxPresenterTest, ReturnPressesTheFirstButtonAndEscapeTheLast) {
    const UpdateAlert offer = appUpdateAlerts::offer("Tonwick", release(std::nullopt), "2.0", true);
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, 0}, std::pair{Qt::Key_Escape, 1}}) {
        auto answer = presenter.runAlert(offer);
        QMessageBox* box = shownAlert();
        ASSERT_TRUE(box);
        // The key goes to the box itself, not to a button, so the box has to pass it on to the
        // default or the escape button.
        QTest::keyClick(box, key);
        EXPECT_EQ(test::waitForOutcome(std::move(answer)).value, expected);
    }
}

TEST_F(MessageBoxPresenterTest, ReleaseTextsAreShownAsWrittenNotAsMarkup) {
    const QString notes = "<b>New</b> <a href=\"https://example.test/\">details</a>";
    auto answer = presenter.runAlert(appUpdateAlerts::offer("Tonwick", release(notes), "2.0", true));
    QMessageBox* box = shownAlert();
    ASSERT_TRUE(box);
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains(notes) || label->text().contains("is available")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    test::saveScreenshot(*box, "update-alert-markup-notes");
    box->escapeButton()->click();
    // The box is answered and the outcome awaited, so that no alert is open when the fixture is
    // destroyed.
    test::waitForOutcome(std::move(answer));
}

// A window that refuses every close event, as a window with unsaved work might.
class StubbornWindow : public QWidget {
protected:
    // An ignored close event leaves the window open, so close() alone does not get rid of it.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST_F(MessageBoxPresenterTest, EndingTheApplicationClosesEveryWindowAndLeavesTheEventLoop) {
    StubbornWindow stubborn;
    stubborn.show();
    // Runs once exec() has started its loop, because a request to quit made before that has no
    // effect.
    QTimer::singleShot(0, [this] { presenter.terminateApplication(); });
    // Should the event loop stay, this ends it with another code.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    // The test and the fixture own these windows, so they have to be gone from the screen but not
    // deleted.
    EXPECT_FALSE(stubborn.isVisible());
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace tonwick
