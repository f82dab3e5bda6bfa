/*
 * Lays out the publishing settings and leaves the decisions to ConnectionSettingsState. User
 * actions go to that state, which emits `changed`; refresh then sets the variable texts, the
 * visibility and the enabled flags from the state and the model. The show and hide events start
 * and stop the state's work. The stored-key row and the entry rows share one place in the key
 * section, and refresh shows one of the two.
 */
#include "interface/settings/ConnectionSettings.h"

#include "interface/common/DetailStyle.h"
#include "interface/common/FieldFocus.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tonwick {
namespace {

// Word wrap lets a long explanation fit the tab's fixed width; the colour comes from the parent's
// palette at the time of the call.
QLabel* footer(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, TextStyle::caption, secondaryColour(parent->palette()), false, parent);
    label->setWordWrap(true);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

} // namespace

ConnectionSettings::ConnectionSettings(TonwickModel& model, QWidget* parent)
    : QWidget(parent)
    , state_(model) {
    // The size stays the same whichever rows are hidden. The stretch at the end of the layout
    // takes up the free space and keeps the sections at the top.
    setFixedSize(520, 354);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 16, 20, 16);
    stack->setSpacing(6);

    auto* keySection = new QGroupBox(this);
    auto* keyRows = new QVBoxLayout(keySection);
    keyRows->setSpacing(8);
    // Holds two labels of which refresh shows one, so the row reads either as connected or as a
    // key that was merely found.
    knownRow_ = new QWidget(keySection);
    auto* known = new QHBoxLayout(knownRow_);
    known->setContentsMargins(0, 0, 0, 0);
    connectedLabel_ =
        new SymbolLabel(QStringLiteral("checkmark.circle"), QStringLiteral("Connected to Tonwick"),
                        TextStyle::body, std::nullopt, knownRow_);
    connectedLabel_->setObjectName(QStringLiteral("connectedLabel"));
    foundLabel_ = new SymbolLabel(QStringLiteral("key"), QStringLiteral("Publishing Key Found"),
                                  TextStyle::body, std::nullopt, knownRow_);
    foundLabel_->setObjectName(QStringLiteral("keyFoundLabel"));
    // Has no caption yet: refresh writes it, because it changes after a copy.
    copy_ = new QPushButton(knownRow_);
    copy_->setObjectName(QStringLiteral("copyKeyButton"));
    known->addWidget(connectedLabel_);
    known->addWidget(foundLabel_);
    known->addStretch(1);
    known->addWidget(copy_);
    keyRows->addWidget(knownRow_);

    entryRows_ = new QWidget(keySection);
    auto* entry = new QVBoxLayout(entryRows_);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(8);
    auto* fieldRow = new QHBoxLayout;
    auto* fieldTitle = new QLabel(QStringLiteral("Publishing Key"), entryRows_);
    keyField_ = new QLineEdit(entryRows_);
    keyField_->setObjectName(QStringLiteral("publishingKey"));
    // Masks the key on screen, while text() still returns the real characters that refresh
    // compares with the state.
    keyField_->setEchoMode(QLineEdit::Password);
    keyField_->setPlaceholderText(QStringLiteral("Paste your key"));
    keyField_->setAccessibleName(fieldTitle->text());
    fieldTitle->setBuddy(keyField_);
    fieldRow->addWidget(fieldTitle);
    fieldRow->addSpacing(12);
    fieldRow->addWidget(keyField_, 1);
    entry->addLayout(fieldRow);
    connect_ = new QPushButton(QStringLiteral("Connect"), entryRows_);
    connect_->setObjectName(QStringLiteral("connectButton"));
    makeProminent(connect_);
    entry->addWidget(connect_, 0, Qt::AlignRight);
    keyRows->addWidget(entryRows_);

    // Starts without text. refresh fills it and hides it when there is no issue, and the layout
    // then gives it no space.
    issue_ = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), TextStyle::body,
                             orangeColour(), keySection);
    issue_->setObjectName(QStringLiteral("issueLabel"));
    issue_->setWordWrap(true);
    keyRows->addWidget(issue_);
    stack->addWidget(keySection);
    keyFooter_ = footer(QString(), this);
    keyFooter_->setObjectName(QStringLiteral("keyFooter"));
    stack->addWidget(keyFooter_);
    stack->addSpacing(6);

    auto* automaticSection = new QGroupBox(this);
    auto* automaticRows = new QVBoxLayout(automaticSection);
    automatic_ = new QCheckBox(QStringLiteral("Automatically publish new analyses"), automaticSection);
    automatic_->setObjectName(QStringLiteral("automaticPublishingToggle"));
    automaticRows->addWidget(automatic_);
    stack->addWidget(automaticSection);
    stack->addWidget(footer(QStringLiteral("Publishes track details and measurements to the public Tonwick "
                                           "catalogue. Only new, complete reports are added while this is "
                                           "enabled. Reports from Test folders stay local."),
                            this));
    stack->addSpacing(6);

    // A box of its own lets refresh hide the button together with its frame.
    disconnectSection_ = new QGroupBox(this);
    auto* disconnectRows = new QHBoxLayout(disconnectSection_);
    disconnect_ = new QPushButton(QStringLiteral("Disconnect"), disconnectSection_);
    disconnect_->setObjectName(QStringLiteral("disconnectButton"));
    // The destructive role: the action's text in red.
    QPalette destructive = disconnect_->palette();
    destructive.setColor(QPalette::ButtonText, QColor(0xd7, 0x2c, 0x2c));
    disconnect_->setPalette(destructive);
    disconnectRows->addWidget(disconnect_, 0, Qt::AlignLeft);
    stack->addWidget(disconnectSection_);
    stack->addStretch(1);

    QObject::connect(copy_, &QPushButton::clicked, &state_, &ConnectionSettingsState::copyKey);
    // `textEdited` reports typing and pasting but not setText, so refresh can fill the field
    // without sending the text back to setKey.
    QObject::connect(keyField_, &QLineEdit::textEdited, &state_, &ConnectionSettingsState::setKey);
    // Return does not depend on the button being enabled, so submitKey tests canConnect itself.
    QObject::connect(keyField_, &QLineEdit::returnPressed, &state_, &ConnectionSettingsState::submitKey);
    QObject::connect(connect_, &QPushButton::clicked, &state_, &ConnectionSettingsState::submitKey);
    // The toggle shows the model's switch only: a click asks the state and leaves the position to it.
    QObject::connect(automatic_, &QCheckBox::clicked, this, [this](bool wanted) {
        // The click has already moved the tick, so refresh first puts it back. With the switch
        // off, a click ticks the box, refresh unticks it and the state looks for a key; if there
        // is one, the model's change ticks the box again, otherwise it stays off and the issue
        // label says why.
        refresh();
        state_.setAutomaticPublishing(wanted);
    });
    QObject::connect(disconnect_, &QPushButton::clicked, &state_, &ConnectionSettingsState::disconnectKey);
    QObject::connect(&state_, &ConnectionSettingsState::changed, this, &ConnectionSettings::refresh);
    // Nothing has emitted `changed` yet, so this first run gives the widgets their initial texts
    // and visibility.
    refresh();
}

void ConnectionSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // appear posts its read, so the tab opens with the last known state and changes once the read
    // ends.
    state_.appear();
}

void ConnectionSettings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // disappear also drops the typed key, and its `changed` signal makes refresh empty the hidden
    // field.
    state_.disappear();
}

void ConnectionSettings::refresh() {
    const bool known = state_.keyKnown();
    const bool working = state_.working();
    knownRow_->setVisible(known);
    connectedLabel_->setVisible(state_.connected());
    foundLabel_->setVisible(!state_.connected());
    copy_->setText(state_.copied() ? QStringLiteral("Key Copied") : QStringLiteral("Copy Publishing Key"));
    copy_->setEnabled(!working);

    entryRows_->setVisible(!known);
    // setText moves the cursor to the end, so writing back the same text after a keystroke would
    // disturb an edit in the middle. Typing x between the b and c of "abcd" makes both field and
    // state "abxcd", and the field is left alone.
    if (keyField_->text() != state_.key())
        keyField_->setText(state_.key());
    // Locked during an operation, which works with the copy of the key taken when it started.
    setFieldEnabled(*keyField_, !working);
    connect_->setEnabled(state_.canConnect());

    issue_->setText(state_.issue().value_or(QString()));
    issue_->setVisible(state_.issue().has_value());
    keyFooter_->setText(
        known ? QStringLiteral("Paste this key into Tonwick on another computer, or give it "
                               "privately to a contributor you want to authorize.")
              : QStringLiteral("Get the key from a connected computer or the person who invited "
                               "you to contribute."));

    {
        // Setting the tick emits `toggled`; the inner scope limits the blocking to this one call.
        const QSignalBlocker blocker(automatic_);
        automatic_->setChecked(state_.model().automaticPublishingEnabled());
    }
    automatic_->setEnabled(state_.canSwitchAutomaticPublishing());

    disconnectSection_->setVisible(state_.showsDisconnect());
    disconnect_->setEnabled(!working);
}

} // namespace tonwick
