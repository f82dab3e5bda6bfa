/*
 * Builds the page once and then keeps it in step with the model. The constructor lays out the
 * widgets and connects the model's signals to one refresh, which reads the whole state again, so
 * the order in which signals arrive does not matter. User input goes the other way, as a call on
 * the model, and the widgets follow when its signals bring the result back.
 */
#include "interface/settings/RipFolderSettingsTab.h"

#include "interface/common/DetailStyle.h"
#include "interface/common/ElidedLabel.h"
#include "library/TonwickModel.h"
#include "platform/files/LocalPath.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tonwick {

RipFolderSettingsTab::RipFolderSettingsTab(TonwickModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , toggle_(new QCheckBox(tr("Automatically analyze new FLAC tracks")))
    , pathRow_(new QWidget)
    , path_(new ElidedLabel(Qt::ElideMiddle))
    , choose_(new QPushButton)
    , issue_(new SymbolLabel(QStringLiteral("exclamationmark.triangle"), QString(), TextStyle::body,
                             orangeColour())) {
    // SettingsWindow sets a fixed size on this page from its own table after construction, so a
    // new size has to be entered there too.
    setFixedSize(505, 282);
    toggle_->setObjectName(QStringLiteral("monitoringToggle"));
    choose_->setObjectName(QStringLiteral("chooseButton"));
    path_->setObjectName(QStringLiteral("folderPath"));
    issue_->setObjectName(QStringLiteral("issueLabel"));
    issue_->setWordWrap(true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(8);

    auto* section = new QGroupBox;
    auto* rows = new QVBoxLayout(section);
    rows->setSpacing(10);
    rows->addWidget(toggle_);
    auto* pathLayout = new QHBoxLayout(pathRow_);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    auto* pathLabel = new QLabel(tr("Rip folder"));
    pathLabel->setBuddy(path_);
    pathLayout->addWidget(pathLabel);
    pathLayout->addSpacing(12);
    path_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pathLayout->addWidget(path_, 1);
    rows->addWidget(pathRow_);
    rows->addWidget(choose_, 0, Qt::AlignLeft);
    stack->addWidget(section);

    QLabel* footer =
        makeLabel(tr("Choose the folder where you save CD rips. Monitoring starts with the next new "
                     "tracks and runs while Tonwick is open. Reports are saved locally."),
                  TextStyle::caption, secondaryColour(palette()));
    footer->setWordWrap(true);
    stack->addWidget(footer);
    stack->addWidget(issue_);
    stack->addStretch(1);

    // The toggle shows the model's flag only: a click asks the model and leaves the position to it.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool wanted) {
        // Qt has already flipped the box when the click arrives. This puts it back to the model's
        // flag first, so a request that the model does not carry out leaves the old position
        // showing.
        refresh();
        model_.setRipMonitoringEnabled(wanted);
    });
    connect(choose_, &QPushButton::clicked, this, [this] { model_.chooseRipFolder(); });
    // The list compiles only while these signals share one signature, since the loop variable has
    // a single type.
    for (auto signal :
         {&TonwickModel::ripWatchChanged, &TonwickModel::ripWatchIssueChanged, &TonwickModel::issueChanged,
          &TonwickModel::progressChanged, &TonwickModel::loadingChanged})
        connect(&model_, signal, this, &RipFolderSettingsTab::refresh);
    // Comes after the layouts have given the widgets their parents: showing a parentless widget
    // would open it as a window of its own.
    refresh();
}

void RipFolderSettingsTab::refresh() {
    const auto& watch = model_.ripWatch();
    const bool busy = model_.isBusy();
    {
        // Keeps the box from emitting toggled for a change that came from the model and not from
        // the user.
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(watch && watch->enabled);
    }
    toggle_->setEnabled(watch && !busy);
    pathRow_->setVisible(watch.has_value());
    if (watch) {
        const QString folder = QFile::decodeName(localPathBytes(watch->folder));
        path_->setFullText(folder);
        path_->setToolTip(folder);
    }
    choose_->setText(watch ? tr("Change Rip Folder…") : tr("Choose Rip Folder…"));
    choose_->setEnabled(!busy);

    // The rip-folder issue comes first; the model's general issue shows only while there is none.
    // With neither, the text is emptied and the label hidden.
    const auto& issue = model_.ripWatchIssue() ? model_.ripWatchIssue() : model_.issue();
    issue_->setText(issue.value_or(QString()));
    issue_->setVisible(issue.has_value());
}

} // namespace tonwick
