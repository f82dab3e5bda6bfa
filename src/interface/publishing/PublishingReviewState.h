#pragma once
// The publishing review sheet's state without its widgets: the ready and the incomplete reports, the counts
// of what will not be sent, the search for a stored key when the sheet opens, and the check and save of a
// typed key. It never publishes by itself: it hands the key to the publish action. GUI thread only;
// `changed` follows every change of a field. The key itself is never shown or logged.

#include "publishing/PublishingKeyStore.h"
#include "publishing/TonwickConnection.h"
#include "reports/TonwickReport.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tonwick {

class PublishingReviewState final : public QObject {
    Q_OBJECT

public:
    // Shows the report in the catalogue window.
    using OpenReport = std::function<void(TonwickReport)>;
    // Closes the sheet and starts publishing the ready reports with the key.
    using Publish = std::function<void(QString)>;

    // What the sheet acts with. The key store and the connection serve the key search and the check of a
    // typed key.
    struct Setup {
        OpenReport openReport;
        Publish publish;
        PublishingKeyStore keys;
        TonwickConnection connection;
    };

    // reports: the whole library; ready: the reports publishing will send.
    PublishingReviewState(QList<TonwickReport> reports, QList<TonwickReport> ready, Setup setup,
                          QObject* parent = nullptr);
    // Cancels the key search and a running check; neither changes anything afterwards.
    ~PublishingReviewState() override;

    // The library's lists as they are now; the presenter passes them whenever they change. The first ready
    // list that is not empty while the sheet shows starts the key search.
    void setReports(QList<TonwickReport> reports, QList<TonwickReport> ready);

    const QList<TonwickReport>& reports() const { return reports_; }
    const QList<TonwickReport>& ready() const { return ready_; }
    bool showsIncomplete() const { return showsIncomplete_; }
    bool checkingKey() const { return checkingKey_; }
    bool hasSavedKey() const { return savedKey_.has_value(); }
    const QString& enteredKey() const { return enteredKey_; }
    const std::optional<QString>& keyIssue() const { return keyIssue_; }
    // A check of a typed key runs.
    bool connecting() const { return connecting_ != nullptr; }

    void setShowsIncomplete(bool incomplete);
    void setEnteredKey(QString text);

    // The reports that are neither private nor published and miss a measurement, in library order.
    QList<TonwickReport> incompleteReports() const;
    qsizetype localOnlyCount() const;
    qsizetype alreadyPublishedCount() const;
    QString primaryActionTitle() const;
    bool canPublish() const;
    // The key field shows once the search found no stored key and something is ready.
    bool showsKeyField() const;
    // The spinner shows while the key is looked for or checked.
    bool showsActivity() const;
    int sheetHeight() const { return showsKeyField() ? 510 : 440; }

    // The sheet's start: looks for a stored key once, on a later turn of the event loop; while nothing is
    // ready, not until something is.
    void loadSavedKey();
    // The publish button and the key field's Return: publishes with the stored key, or checks and saves the
    // typed key first.
    void primaryAction();
    void openReport(const TonwickReport& report) const;
    // The sheet went away: the key search and a running check are cancelled and show nothing.
    void sheetClosed();

signals:
    void changed();

private:
    void startKeySearch();
    static QCoro::Task<> searchStoredKey(QPointer<PublishingReviewState> self, PublishingKeyStore keys,
                                         TonwickConnection connection, std::stop_token token);
    static QCoro::Task<> connectAndPublish(QPointer<PublishingReviewState> self, QString text,
                                           std::shared_ptr<std::stop_source> attempt);

    QList<TonwickReport> reports_;
    QList<TonwickReport> ready_;
    OpenReport openReport_;
    Publish publish_;
    PublishingKeyStore keys_;
    TonwickConnection connection_;

    bool showsIncomplete_ = false;
    bool checkingKey_ = true;
    std::optional<QString> savedKey_;
    QString enteredKey_;
    std::optional<QString> keyIssue_;
    std::shared_ptr<std::stop_source> connecting_;
    bool shown_ = false;
    bool searchStarted_ = false;
    std::stop_source search_;
};

} // namespace tonwick
