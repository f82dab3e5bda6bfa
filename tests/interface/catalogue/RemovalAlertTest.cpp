#include "support/ModelFixture.h"
#include "support/WidgetParts.h"

#include "interface/catalogue/CatalogueWindow.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

// Fixture specs name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tonwick {
namespace {

using test::makeReport;

TEST(RemovalAlertTest, FitsItsTitleAndReadsItsMessageInAFewLongLines) {
    const QList<TonwickReport> reports{makeReport({.seed = "a", .title = "Blue in Green"}),
                                       makeReport({.seed = "b"}), makeReport({.seed = "c"})};
    test::ModelFixture library(reports);
    CatalogueWindow window(*library.model);
    window.show();
    struct Case {
        QList<TonwickReport> removing;
        QString screenshot;
    };
    for (const Case& c : {Case{{reports[0]}, "removal-alert-one"}, Case{reports, "removal-alert-several"}}) {
        window.state().setRemoving(c.removing);
        QMessageBox* alert = test::part<QMessageBox>(window, "removalAlert");
        ASSERT_TRUE(alert);
        QCoreApplication::processEvents();
        // The title bar shows the title with the application's name in a bold font, beside its buttons.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const QString title = alert->windowTitle() + " — " + QGuiApplication::applicationDisplayName();
        EXPECT_GE(alert->width(), QFontMetrics(titleFont).horizontalAdvance(title) + 3 * 32)
            << c.screenshot.toStdString();
        auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(message);
        const int lines = message->heightForWidth(message->width()) / message->fontMetrics().lineSpacing();
        EXPECT_LE(lines, 3) << c.screenshot.toStdString();
        test::saveScreenshot(*alert, c.screenshot);
        alert->reject();
        EXPECT_FALSE(window.state().removing());
        // The closed alert goes, so that the next one is found by its name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace tonwick
