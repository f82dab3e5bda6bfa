/*
 * Runs the key operations behind the settings tab. Public methods hand a static coroutine to
 * perform, which admits one at a time; runOperation awaits it, turns an exception into issue_ and
 * releases working_. The read started by appear runs beside this with its own stop source. The
 * coroutines use refreshKeyState to renew the three key flags, and rely on it to throw
 * CancellationError when the object is gone or the token is stopped. disappear cancels both kinds
 * of work and resets the busy state itself.
 */
#include "interface/settings/ConnectionSettingsState.h"

#include "library/UserFacingDescription.h"
#include "platform/work/Cancellation.h"
#include "platform/work/DetachedWork.h"
#include "platform/work/PostedStart.h"
#include "publishing/LoadStoredKey.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>
#include <utility>

namespace tonwick {
namespace {

// What the key store holds, without the keys.
struct KeyItems {
    bool local = false;
    bool synchronised = false;
    // Stays false while one of the other two keys exists, even if an earlier key is stored as
    // well.
    bool earlier = false;
};

// The key as plain text, with the marker that asks clipboard managers not to keep or show it.
void putOnClipboard(const QString& key) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Has no parent and is not deleted here, because setMimeData hands it over to the clipboard.
    auto* item = new QMimeData;
    item->setText(key);
    item->setData(QStringLiteral("org.nspasteboard.ConcealedType"), QByteArray());
    item->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    clipboard->clear();
    clipboard->setMimeData(item);
    // setMimeData returns no result, so the text is read back to learn whether the copy arrived.
    const QMimeData* written = clipboard->mimeData();
    if (!written || written->text() != key)
        throw UserFacingError(QStringLiteral("The publishing key couldn’t be copied. Try again."));
}

} // namespace

ConnectionSettingsState::ConnectionSettingsState(TonwickModel& model, QObject* parent)
    : QObject(parent)
    , model_(model) {
    // Forwarding the model's signal means that setAutomaticPublishing(false), or a change made
    // elsewhere, reaches the tab without a separate emit.
    QObject::connect(&model_, &TonwickModel::automaticPublishingEnabledChanged, this,
                     &ConnectionSettingsState::changed);
}

ConnectionSettingsState::~ConnectionSettingsState() {
    appearance_.request_stop();
    if (operation_)
        operation_->request_stop();
}

bool ConnectionSettingsState::canSwitchAutomaticPublishing() const {
    // Switching off needs no key, switching on needs a known one: without a key, the switch can be
    // used while it is on and is disabled once it is off.
    return !working_ && (model_.automaticPublishingEnabled() || keyKnown());
}

void ConnectionSettingsState::setKey(QString key) {
    if (key == key_)
        return;
    key_ = std::move(key);
    emit changed();
}

void ConnectionSettingsState::appear() {
    // A stopped source cannot be used again, so each appearance gets a new one. Stopping the old
    // one first keeps a slow earlier read from overwriting a newer result.
    appearance_.request_stop();
    appearance_ = std::stop_source();
    startPosted(this, [self = QPointer<ConnectionSettingsState>(this), token = appearance_.get_token()] {
        return runAppearance(self, token);
    });
}

QCoro::Task<> ConnectionSettingsState::runAppearance(QPointer<ConnectionSettingsState> self,
                                                     std::stop_token token) {
    try {
        co_await refreshKeyState(self, token);
    } catch (...) {
        // refreshKeyState throws for a cancelled read and for a vanished object too; both end here
        // without a message.
        if (self && !token.stop_requested()) {
            self->issue_ = userFacingDescription(std::current_exception());
            emit self->changed();
        }
    }
}

void ConnectionSettingsState::disappear() {
    appearance_.request_stop();
    if (operation_) {
        operation_->request_stop();
        operation_.reset();
    }
    // runOperation leaves the fields alone for a stopped task, so without this line perform would
    // refuse every later operation.
    working_ = false;
    key_.clear();
    copied_ = false;
    emit changed();
}

void ConnectionSettingsState::perform(Operation operation) {
    if (working_)
        return;
    issue_.reset();
    copied_ = false;
    // Set before the work is posted, so a second click that comes before the operation starts is
    // refused.
    working_ = true;
    auto task = std::make_shared<std::stop_source>();
    operation_ = task;
    emit changed();
    startPosted(this, [self = QPointer<ConnectionSettingsState>(this), operation = std::move(operation),
                       task] { return runOperation(self, operation, task); });
}

QCoro::Task<> ConnectionSettingsState::runOperation(QPointer<ConnectionSettingsState> self,
                                                    Operation operation,
                                                    std::shared_ptr<std::stop_source> task) {
    std::exception_ptr failure;
    try {
        co_await operation(self, task->get_token());
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled operation leaves its state to the disappearance that cancelled it.
    if (!self || task->stop_requested())
        co_return;
    if (failure)
        self->issue_ = userFacingDescription(failure);
    // A later operation may own working_ and operation_ by the time a cancelled one finishes,
    // which is why a stopped task must not get this far.
    self->working_ = false;
    self->operation_.reset();
    emit self->changed();
}

QCoro::Task<> ConnectionSettingsState::refreshKeyState(QPointer<ConnectionSettingsState> self,
                                                       std::stop_token token) {
    if (!self)
        throw CancellationError{};
    // The lambda captures the key store and not the object, so it touches no field while it runs;
    // the flags are written after the wait.
    auto read = [keys = self->model_.publishingKeys()] {
        KeyItems items;
        items.local = keys.readLocalKey(true).has_value();
        items.synchronised = keys.readICloudKey(true).has_value();
        // The earlier key is looked up when the other two are absent. If a local key exists, the
        // lookup is skipped and the flag is false.
        items.earlier = !items.local && !items.synchronised && keys.hasLegacyPublishingKey();
        return items;
    };
    const KeyItems items = co_await runDetached(std::move(read));
    // Tested before the flags are written, so a read overtaken by a hide or a newer appearance
    // changes nothing.
    throwIfCancelled(token);
    if (!self)
        throw CancellationError{};
    self->localKeySaved_ = items.local;
    self->iCloudKeySaved_ = items.synchronised;
    self->existingKeyFound_ = items.earlier;
    emit self->changed();
}

// Uses self before the wait and not after it, so it can return a key although the object is gone.
// Callers must make sure of self again before they use it.
QCoro::Task<std::optional<QString>> ConnectionSettingsState::storedKey(QPointer<ConnectionSettingsState> self,
                                                                       std::stop_token token) {
    if (!self)
        throw CancellationError{};
    const PublishingKeyStore keys = self->model_.publishingKeys();
    KeyReader stored = [keys] { return keys.readStoredKey(); };
    KeyReader legacy = [keys] { return keys.readLegacyPublishingKey(); };
    co_return co_await loadStoredKey(std::move(stored), std::move(legacy), self->model_.connection(),
                                     std::move(token), keys);
}

void ConnectionSettingsState::submitKey() {
    if (!canConnect())
        return;
    perform([text = key_](QPointer<ConnectionSettingsState> self, std::stop_token token) {
        return connectKey(self, text, std::move(token));
    });
}

QCoro::Task<> ConnectionSettingsState::connectKey(QPointer<ConnectionSettingsState> self, QString text,
                                                  std::stop_token token) {
    // The form that is checked is also the one saved: " AB12 " becomes "ab12".
    const QString key = text.trimmed().toLower();
    const TonwickConnection connection = self->model_.connection();
    const PublishingKeyStore keys = self->model_.publishingKeys();
    co_await connection.authorize(key, token);
    throwIfCancelled(token);
    auto save = [keys, key] { keys.saveKey(key); };
    // Cancelling no longer undoes the save once it has started: the key stays stored, and
    // refreshKeyState throws before the lines below it.
    co_await runDetached(std::move(save));
    co_await refreshKeyState(self, token);
    // Reached on success alone, so a key that failed the check stays in the field for correction.
    self->key_.clear();
    emit self->changed();
}

void ConnectionSettingsState::copyKey() {
    perform(&ConnectionSettingsState::copyStoredKey);
}

QCoro::Task<> ConnectionSettingsState::copyStoredKey(QPointer<ConnectionSettingsState> self,
                                                     std::stop_token token) {
    const std::optional<QString> key = co_await storedKey(self, token);
    if (!key)
        throw UserFacingError(QStringLiteral("No publishing key is saved on this computer."));
    throwIfCancelled(token);
    if (!self)
        throw CancellationError{};
    putOnClipboard(*key);
    // putOnClipboard throws when the copy fails, so this marks a confirmed copy. It is announced
    // before the next read so that the button's caption need not wait for it.
    self->copied_ = true;
    emit self->changed();
    co_await refreshKeyState(self, token);
}

void ConnectionSettingsState::setAutomaticPublishing(bool enabled) {
    // Switching off takes effect at once. Switching on goes through perform, because a stored key
    // has to be found first.
    if (!enabled) {
        model_.setAutomaticPublishingEnabled(false);
        return;
    }
    perform(&ConnectionSettingsState::enableAutomaticPublishing);
}

QCoro::Task<> ConnectionSettingsState::enableAutomaticPublishing(QPointer<ConnectionSettingsState> self,
                                                                 std::stop_token token) {
    const std::optional<QString> key = co_await storedKey(self, token);
    if (!key)
        throw UserFacingError(QStringLiteral("Connect Tonwick before turning on automatic publishing."));
    // Throws if the tab was left meanwhile, and the switch then stays off.
    co_await refreshKeyState(self, token);
    self->model_.setAutomaticPublishingEnabled(true);
}

void ConnectionSettingsState::disconnectKey() {
    perform(&ConnectionSettingsState::removeLocalKey);
}

QCoro::Task<> ConnectionSettingsState::removeLocalKey(QPointer<ConnectionSettingsState> self,
                                                      std::stop_token token) {
    auto remove = [keys = self->model_.publishingKeys()] { keys.deleteLocalKey(); };
    co_await runDetached(std::move(remove));
    // The token is not tested here: once the key is deleted, automatic publishing is switched off
    // even if the tab was left meanwhile. refreshKeyState then throws on the stopped token.
    if (!self)
        throw CancellationError{};
    self->model_.setAutomaticPublishingEnabled(false);
    co_await refreshKeyState(self, std::move(token));
}

} // namespace tonwick
