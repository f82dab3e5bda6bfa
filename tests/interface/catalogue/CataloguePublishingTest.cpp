/*
 * Exercises publishing from the catalogue window against a scripted HTTP server on the loopback
 * interface. A test loads reports with open(), brings up the review sheet with presentReview(),
 * acts on the sheet's buttons and then reads the outcome from the window state, the model and the
 * requests the server received. The last test leaves the sheet out and calls the window state
 * directly, to show when publishing is refused.
 */
#include "interface/catalogue/CatalogueWindow.h"
#include "interface/detail/ReportDetail.h"
#include "interface/publishing/PublishingReview.h"
#include "publishing/CatalogueAddress.h"
#include "support/ModelFixture.h"
#include "support/QtPrinters.h"
#include "support/SampleReports.h"
#include "support/Screenshot.h"
#include "support/ScriptedHttpServer.h"
#include "support/WidgetParts.h"

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tonwick {
namespace {

using test::makeReport;
using test::ScriptedAnswer;
using test::waitUntil;

// Sixteen digits repeated four times give a key of 64 characters.
const QString key = QStringLiteral("0123456789abcdef").repeated(4);

class CataloguePublishing : public ::testing::Test {
protected:
    // Must run before presentReview() or review(), which dereference the window. The reports are
    // loaded first, so the window is built over a filled model.
    void open(const QList<TonwickReport>& reports) {
        library.load(reports);
        window = std::make_unique<CatalogueWindow>(*library.model);
        window->resize(1210, 760);
        window->show();
    }
    PublishingReview* review() const { return window->findChild<PublishingReview*>("publishingReview"); }
    // Returns once the review has finished checking its key, so a test can click the publish
    // button without racing that check.
    void presentReview() {
        test::part<QAction>(*window, "publishAction")->trigger();
        ASSERT_TRUE(review());
        ASSERT_TRUE(waitUntil([&] { return !review()->state().checkingKey(); }));
    }

    // The server comes before the library because the library's initialiser asks it for its URL.
    // Destruction runs the other way: window, library, server, so neither the window nor the model
    // outlives what it refers to.
    test::ScriptedHttpServer server;
    test::ModelFixture library{TonwickConnection(server.url("/tonwick"),
                                                 HttpClient(HttpProfile::catalogueService()),
                                                 TonwickConnection::PlainLoopbackForTesting{})};
    std::unique_ptr<CatalogueWindow> window;
};

TEST_F(CataloguePublishing, TheReviewsPublishActionClosesItThenPublishesAndThePublishedReportLinksToItsPage) {
    // Saved before the review opens, because the review checks the key as it appears.
    PublishingKeyStore(library.keyStore).saveKey(key);
    const TonwickReport report = makeReport({.seed = "one", .title = "Morning Light"});
    open({report});
    auto* publish = test::part<QAction>(*window, "publishAction");
    EXPECT_TRUE(publish->isVisible());
    EXPECT_TRUE(publish->isEnabled());
    presentReview();
    EXPECT_TRUE(window->state().confirmPublishing());
    EXPECT_TRUE(review()->isVisible());
    EXPECT_EQ(review()->windowModality(), Qt::WindowModal);
    test::saveScreenshot({window.get(), review()}, "catalogue-publishing-review");

    // When the unit starts, the sheet is already asked to close.
    std::optional<bool> reviewRequestedAtStart;
    const QObject watching;
    QObject::connect(library.model.get(), &TonwickModel::progressChanged, &watching, [&] {
        if (library.model->progress() && !reviewRequestedAtStart)
            reviewRequestedAtStart = window->state().confirmPublishing();
    });
    // The answer is queued before the click, so it is ready when the request arrives. One answer
    // is enough for the single request counted below.
    server.enqueue(ScriptedAnswer::respond(200, {}, R"({"published": 1})"));
    test::part<QPushButton>(review(), "publishButton")->click();
    EXPECT_EQ(reviewRequestedAtStart, false);
    EXPECT_EQ(library.model->progress()->action, "Publishing to Tonwick…");
    EXPECT_FALSE(publish->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !review(); }));
    ASSERT_TRUE(test::waitUntilIdle(*library.model));
    EXPECT_EQ(library.model->status(), "1 report published to Tonwick.");
    EXPECT_EQ(server.requests().size(), 1);

    // The local report is a copy from before publishing, so the public ID has to be read from the
    // library's own entry.
    const std::optional<TonwickReport> published = library.listed(report.id);
    ASSERT_TRUE(published && published->publicID);
    library.model->setSelection({report.id});
    // Lets the detail pane follow the new selection before its link is looked up.
    QCoreApplication::processEvents();
    auto* detail = window->findChild<ReportDetail*>();
    ASSERT_TRUE(detail);
    auto* link = test::part<QToolButton>(detail, "publicReportLink");
    EXPECT_EQ(link->text(), "Open Public Report");
    EXPECT_EQ(link->property("url").toUrl(), publicReportURL(*published->publicID));
    test::saveScreenshot(*window, "catalogue-published-report");
}

TEST_F(CataloguePublishing, OpeningAnIncompleteReportFromTheReviewShowsItAmongAllTracks) {
    TonwickReport incomplete = makeReport({.seed = "incomplete", .title = "Night Drive"});
    // Without a spectrum the report does not count as complete, which puts it in the review's
    // incomplete segment.
    incomplete.measurement.spectrum.reset();
    open({makeReport({.seed = "one"}), incomplete});
    // Query, source and view are all moved away from the values expected at the end, so each of
    // the three resets can be seen.
    window->state().setQuery(QStringLiteral("nothing matches this"));
    window->state().setSource(ReportSource::discs);
    window->state().setCatalogueView(CatalogueView::albums);
    presentReview();
    test::part<QAbstractButton>(review(), "incompleteSegment")->click();
    // The rows of the chosen segment are looked up after pending events have run.
    QCoreApplication::processEvents();
    auto* row = review()->findChild<QAbstractButton*>("incompleteRow");
    ASSERT_TRUE(row);
    row->click();

    EXPECT_FALSE(window->state().confirmPublishing());
    ASSERT_TRUE(waitUntil([&] { return !review(); }));
    EXPECT_EQ(window->state().query(), "");
    EXPECT_EQ(window->state().source(), ReportSource::all);
    EXPECT_EQ(window->state().catalogueView(), CatalogueView::tracks);
    EXPECT_EQ(library.model->selection(), QSet<QString>{incomplete.id});
    EXPECT_FALSE(library.model->isBusy());
}

TEST_F(CataloguePublishing, ThePublishActionStartsNothingWhenNothingIsReadyOrTheModelIsBusy) {
    TonwickReport privateOne = makeReport({.seed = "private"});
    privateOne.isPrivate = true;
    open({privateOne});
    window->state().setConfirmPublishing(true);
    // A private report is not publishable, so the call closes the review and starts no work, even
    // with a key.
    window->state().publishReviewedReports(key);
    EXPECT_FALSE(window->state().confirmPublishing());
    EXPECT_FALSE(library.model->isBusy());

    test::ModelFixture other(
        ReportStorage{QUrl::fromLocalFile(test::freshTestFolder("other") + "/Tonwick/Reports/")});
    other.load({makeReport({.seed = "ready"})});
    CatalogueWindowState state(*other.model);
    {
        // Keeps the other model busy until the closing brace. Its action text must still be the
        // current one after the publish call, which shows that no second unit took its place.
        test::HeldWorkUnit unit(*other.model);
        state.setConfirmPublishing(true);
        state.publishReviewedReports(key);
        EXPECT_FALSE(state.confirmPublishing());
        EXPECT_EQ(other.model->progress()->action, "Holding…");
    }
    EXPECT_EQ(other.model->status(), "");
    // The report was publishable throughout, so the busy model alone explains the refusal.
    EXPECT_EQ(other.model->publishableReports().size(), 1);
    // The server is wired to library's model, so this speaks for the private report. For the busy
    // model the empty status and the still publishable report are the evidence.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace tonwick
