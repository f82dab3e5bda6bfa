/*
 * Builds a settings page whose check box mirrors the start-up setting held by AppUpdate. A click
 * goes to AppUpdate, its change signal comes back to refresh, and refresh puts the stored value
 * into the box, so a change made elsewhere appears here too. The page keeps a reference to
 * AppUpdate, which must outlive it.
 */
#include "interface/settings/AppUpdateSettings.h"

#include "interface/common/DetailStyle.h"
#include "update/AppUpdate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tonwick {

AppUpdateSettings::AppUpdateSettings(AppUpdate& updates, QWidget* parent)
    : QWidget(parent)
    , updates_(updates)
    , toggle_(new QCheckBox(tr("Check for updates at startup"))) {
    setFixedWidth(505);
    toggle_->setObjectName(QStringLiteral("checkAtStartupToggle"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(8);

    auto* section = new QGroupBox;
    auto* rows = new QVBoxLayout(section);
    rows->addWidget(toggle_);
    stack->addWidget(section);

    QLabel* footer = makeLabel(tr("The app shows a message when a new version is available."),
                               TextStyle::caption, secondaryColour(palette()));
    footer->setObjectName(QStringLiteral("footer"));
    footer->setWordWrap(true);
    stack->addWidget(footer);
    stack->addStretch(1);

    // `clicked` is not emitted by setChecked, so refresh cannot write the value back through this
    // connection.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool wanted) { updates_.setCheckAtStartup(wanted); });
    connect(&updates_, &AppUpdate::checkAtStartupChanged, this, &AppUpdateSettings::refresh);
    refresh();
}

void AppUpdateSettings::refresh() {
    const QSignalBlocker blocker(toggle_);
    toggle_->setChecked(updates_.checkAtStartup());
}

} // namespace tonwick
