#pragma once
// The Publishing settings tab's state without its widgets: which key items the key store holds, read afresh
// after every change; the key field; one operation at a time (connect, copy the key, switch automatic
// publishing on, disconnect) with the failure of the last one; and the model's automatic-publishing switch.
// This system has no synchronised key store, so nothing here turns key sync on or off. GUI thread only;
// `changed` follows every change of a field. The key itself is never kept, shown or logged.

#include "library/TonwickModel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tonwick {

class ConnectionSettingsState final : public QObject {
    Q_OBJECT

public:
    // The key store and the catalogue connection are the model's.
    explicit ConnectionSettingsState(TonwickModel& model, QObject* parent = nullptr);
    // Cancels a running operation and refresh; neither changes anything afterwards.
    ~ConnectionSettingsState() override;

    TonwickModel& model() const { return model_; }
    const QString& key() const { return key_; }
    bool localKeySaved() const { return localKeySaved_; }
    bool iCloudKeySaved() const { return iCloudKeySaved_; }
    // Only the earlier application's item holds a key.
    bool existingKeyFound() const { return existingKeyFound_; }
    bool working() const { return working_; }
    const std::optional<QString>& issue() const { return issue_; }
    // The last operation copied the key.
    bool copied() const { return copied_; }

    bool keyKnown() const { return localKeySaved_ || iCloudKeySaved_ || existingKeyFound_; }
    bool connected() const { return localKeySaved_ || iCloudKeySaved_; }
    bool canConnect() const { return !working_ && !key_.trimmed().isEmpty(); }
    // Once on, the switch can be turned off even without a key.
    bool canSwitchAutomaticPublishing() const;
    bool showsDisconnect() const { return localKeySaved_; }

    void setKey(QString key);

    // The tab was shown: the key state is read anew.
    void appear();
    // The tab went away: a running operation is cancelled without a word, the key field and the copied mark
    // are cleared; the issue stays.
    void disappear();

    // Checks the typed key with the service and saves it as the local key.
    void submitKey();
    // Puts the stored key on the clipboard, marked as a secret, and checks that it arrived.
    void copyKey();
    // On needs a stored key and runs as an operation; off takes effect at once.
    void setAutomaticPublishing(bool enabled);
    // Removes the local key and switches automatic publishing off.
    void disconnectKey();

signals:
    void changed();

private:
    using Operation = std::function<QCoro::Task<>(QPointer<ConnectionSettingsState>, std::stop_token)>;

    void perform(Operation operation);
    static QCoro::Task<> runOperation(QPointer<ConnectionSettingsState> self, Operation operation,
                                      std::shared_ptr<std::stop_source> task);
    static QCoro::Task<> runAppearance(QPointer<ConnectionSettingsState> self, std::stop_token token);
    static QCoro::Task<> refreshKeyState(QPointer<ConnectionSettingsState> self, std::stop_token token);
    // The stored key through the one search the interface uses; none when no item holds one.
    static QCoro::Task<std::optional<QString>> storedKey(QPointer<ConnectionSettingsState> self,
                                                         std::stop_token token);

    static QCoro::Task<> connectKey(QPointer<ConnectionSettingsState> self, QString text,
                                    std::stop_token token);
    static QCoro::Task<> copyStoredKey(QPointer<ConnectionSettingsState> self, std::stop_token token);
    static QCoro::Task<> enableAutomaticPublishing(QPointer<ConnectionSettingsState> self,
                                                   std::stop_token token);
    static QCoro::Task<> removeLocalKey(QPointer<ConnectionSettingsState> self, std::stop_token token);

    TonwickModel& model_;
    QString key_;
    bool localKeySaved_ = false;
    bool iCloudKeySaved_ = false;
    bool existingKeyFound_ = false;
    bool working_ = false;
    std::optional<QString> issue_;
    bool copied_ = false;
    std::shared_ptr<std::stop_source> operation_;
    std::stop_source appearance_;
};

} // namespace tonwick
