/*
 * Shows one strip with either a progress row or a message banner, chosen from the model's state,
 * and hides itself when the model has nothing to report. The constructor builds both rows once and
 * connects the model's change signals to refresh(), which asks shown() what applies and then fills
 * and reveals the matching row. No state is kept between refreshes apart from what the widgets
 * hold, so each refresh must set everything that the other states may have changed. The two
 * buttons act on the model, and the strip follows through the model's signals.
 */
#include "interface/catalogue/StatusArea.h"

#include "interface/common/BusyIndicator.h"
#include "interface/common/DetailStyle.h"
#include "interface/common/Icons.h"
#include "library/TonwickModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tonwick {
namespace {

// QProgressBar takes whole numbers, so the 0 to 1 value is scaled to this many steps; 0.25 becomes
// 250.
constexpr int barSteps = 1000;

// Changes a copy of the label's own palette and sets both text roles, so the colour holds
// whichever of them the text is drawn with.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace

StatusArea::StatusArea(TonwickModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(this);
    // The bottom margin of 1 keeps the rows off the line that paintEvent() draws along the lower
    // edge.
    stack->setContentsMargins(0, 0, 0, 1);
    stack->setSpacing(0);

    progressRow_ = new QWidget(this);
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(14, 8, 14, 8);
    progress->setSpacing(14);
    spinner_ = new BusyIndicator(16, progressRow_);
    bar_ = new QProgressBar(progressRow_);
    bar_->setRange(0, barSteps);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(100);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    action_ = makeLabel({}, TextStyle::callout);
    QFont semibold = action_->font();
    semibold.setWeight(QFont::DemiBold);
    action_->setFont(semibold);
    item_ = makeLabel({}, TextStyle::caption, secondaryColour(palette()));
    // With the Ignored policy a long item text does not ask for its full width, so it cannot widen
    // the window; it gets whatever the row has left.
    item_->setMinimumWidth(1);
    item_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    queued_ = makeLabel({}, TextStyle::caption, secondaryColour(palette()));
    texts->addWidget(action_);
    texts->addWidget(item_);
    texts->addWidget(queued_);
    count_ = makeLabel({}, TextStyle::body, secondaryColour(palette()));
    workButton_ = new QPushButton(progressRow_);
    connect(workButton_, &QPushButton::clicked, this, &StatusArea::pauseOrCancelWork);
    progress->addWidget(spinner_, 0, Qt::AlignVCenter);
    progress->addWidget(bar_, 0, Qt::AlignVCenter);
    progress->addLayout(texts, 1);
    progress->addWidget(count_, 0, Qt::AlignVCenter);
    progress->addWidget(workButton_, 0, Qt::AlignVCenter);

    bannerRow_ = new QWidget(this);
    auto* banner = new QHBoxLayout(bannerRow_);
    banner->setContentsMargins(14, 7, 14, 7);
    messageIcon_ = new QLabel(bannerRow_);
    messageText_ = makeLabel({}, TextStyle::callout);
    messageText_->setWordWrap(true);
    dismiss_ = new QToolButton(bannerRow_);
    dismiss_->setAutoRaise(true);
    dismiss_->setIcon(icon(QStringLiteral("xmark.circle")));
    dismiss_->setIconSize(QSize(16, 16));
    dismiss_->setAccessibleName(QStringLiteral("Dismiss Message"));
    dismiss_->setToolTip(QStringLiteral("Dismiss Message"));
    dismiss_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    dismiss_->setCursor(Qt::PointingHandCursor);
    connect(dismiss_, &QToolButton::clicked, this, &StatusArea::dismissMessage);
    banner->addWidget(messageIcon_, 0, Qt::AlignVCenter);
    banner->addWidget(messageText_, 1);
    banner->addWidget(dismiss_, 0, Qt::AlignVCenter);
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    spinner_->setObjectName(QStringLiteral("spinner"));
    bar_->setObjectName(QStringLiteral("progressBar"));
    action_->setObjectName(QStringLiteral("actionLabel"));
    item_->setObjectName(QStringLiteral("itemLabel"));
    queued_->setObjectName(QStringLiteral("queuedLabel"));
    count_->setObjectName(QStringLiteral("progressCount"));
    workButton_->setObjectName(QStringLiteral("workButton"));
    bannerRow_->setObjectName(QStringLiteral("bannerRow"));
    messageIcon_->setObjectName(QStringLiteral("messageIcon"));
    messageText_->setObjectName(QStringLiteral("messageLabel"));
    dismiss_->setObjectName(QStringLiteral("dismissButton"));

    stack->addWidget(progressRow_);
    stack->addWidget(bannerRow_);

    // The list deduces a single type, so a signal added here must have the same signature as the
    // others.
    for (auto signal : {&TonwickModel::progressChanged, &TonwickModel::queuedRemovalIDsChanged,
                        &TonwickModel::publishingAutomaticallyChanged, &TonwickModel::issueChanged,
                        &TonwickModel::automaticPublishingIssueChanged, &TonwickModel::statusChanged})
        connect(&model_, signal, this, &StatusArea::refresh);
    // Nothing has been signalled yet, so this first call gives the rows their starting texts and
    // visibility.
    refresh();
}

// The order of the tests is the priority. An issue raised while progress is present stays in the
// model and appears once the progress is gone.
StatusArea::Shown StatusArea::shown() const {
    if (model_.progress())
        return Shown::progress;
    if (model_.issue() || model_.automaticPublishingIssue())
        return Shown::issue;
    if (!model_.status().isEmpty())
        return Shown::status;
    return Shown::nothing;
}

void StatusArea::refresh() {
    const Shown now = shown();
    const QLocale locale;
    progressRow_->setVisible(now == Shown::progress);
    bannerRow_->setVisible(now == Shown::issue || now == Shown::status);
    setVisible(now != Shown::nothing);

    if (const auto& progress = model_.progress()) {
        // A total of 0 means the amount of work is unknown: the spinner replaces the bar and the
        // count, and barValue(), which divides by the total, is not called.
        const bool known = progress->total >= 1;
        spinner_->setVisible(!known);
        bar_->setVisible(known);
        // With 3 of 8 finished and a fraction of 0.5 the value is 0.4375, which rounds to step
        // 438.
        if (known)
            bar_->setValue(int(std::lround(barValue(*progress) * barSteps)));
        bar_->setAccessibleName(progress->action);
        action_->setText(progress->action);
        item_->setText(progress->item);
        item_->setToolTip(progress->item);
        item_->setVisible(!progress->item.isEmpty());
        const qsizetype queued = model_.queuedRemovalIDs().size();
        queued_->setText(QStringLiteral("%1 queued for removal").arg(locale.toString(qint64(queued))));
        queued_->setVisible(queued > 0);
        count_->setText(QStringLiteral("%1 of %2")
                            .arg(locale.toString(progress->finished), locale.toString(progress->total)));
        count_->setVisible(known);
        // pauseOrCancelWork() tests the same flag, so the caption and the action agree.
        workButton_->setText(model_.publishingAutomatically() ? QStringLiteral("Pause Auto Publish")
                                                              : QStringLiteral("Cancel"));
    }

    if (now == Shown::issue) {
        messageSymbol_ = QStringLiteral("exclamationmark.triangle");
        // The model's issue goes before the automatic publishing one; dismissMessage() must keep
        // this order to clear the text on show.
        messageText_->setText(model_.issue() ? *model_.issue() : *model_.automaticPublishingIssue());
        setTextColour(messageText_, orangeColour());
        // An error can be selected and copied. The status branch has to undo this, the cursor and
        // the colour, because both use the same label.
        messageText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        messageText_->setCursor(Qt::IBeamCursor);
        dismiss_->setVisible(true);
    } else if (now == Shown::status) {
        messageSymbol_ = QStringLiteral("checkmark.circle");
        messageText_->setText(model_.status());
        setTextColour(messageText_, palette().color(QPalette::WindowText));
        messageText_->setTextInteractionFlags(Qt::NoTextInteraction);
        messageText_->unsetCursor();
        dismiss_->setVisible(false);
    }
    if (now == Shown::issue || now == Shown::status) {
        // The icon is as tall as a line of the message and is rendered at the screen's pixel ratio
        // to stay sharp.
        const int side = QFontMetrics(messageText_->font()).height();
        const QIcon symbol =
            now == Shown::issue ? icon(messageSymbol_, orangeColour()) : icon(messageSymbol_);
        messageIcon_->setPixmap(symbol.pixmap(QSize(side, side), devicePixelRatioF()));
        // A pixmap does not tell which symbol it came from, so the name is kept as a property of
        // the label.
        messageIcon_->setProperty("symbol", messageSymbol_);
    }
}

// Counts the finished items plus the done part of the current one. The total must be at least 1.
// The clamp covers a fraction that is still set after the last item: 8 finished, 0.5 and a total
// of 8 give 1.0625, shown as 1.
double StatusArea::barValue(const TonwickModel::Progress& progress) {
    const double value = (double(progress.finished) + progress.fraction) / double(progress.total);
    return std::clamp(value, 0.0, 1.0);
}

// While publishing automatically this only turns the setting off and does not call cancel()
// itself. Otherwise it cancels the current work, and does nothing when there is none.
void StatusArea::pauseOrCancelWork() {
    if (model_.publishingAutomatically()) {
        model_.setAutomaticPublishingEnabled(false);
        return;
    }
    if (const auto& work = model_.work())
        work->cancel();
}

// Clears one message per call. When both issues are set, the automatic publishing one remains and
// is shown next.
void StatusArea::dismissMessage() {
    if (model_.issue())
        model_.setIssue(std::nullopt);
    else
        model_.setAutomaticPublishingIssue(std::nullopt);
}

void StatusArea::paintEvent(QPaintEvent*) {
    // The bar background of toolbars, with a hairline that separates it from the content below.
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Window);
    // Shades the window colour slightly towards contrast: darker on a light theme, lighter on a
    // dark one.
    painter.fillRect(rect(), window.lightness() > 128 ? window.darker(104) : window.lighter(115));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

} // namespace tonwick
