/*
 * Shows or hides a content widget through a checkable arrow button. The button's checked state is
 * the one record of whether the group is open: a click and setExpanded both change it, and the
 * toggled handler then updates arrow and content.
 */
#include "interface/common/DisclosureGroup.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tonwick {

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , toggle_(new QToolButton(this))
    , content_(content) {
    toggle_->setText(title);
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toggle_, 0, Qt::AlignLeft);
    // The group becomes the content's parent and so deletes it.
    content_->setParent(this);
    layout->addWidget(content_);
    content_->setVisible(false);
    connect(toggle_, &QToolButton::toggled, this, [this](bool expanded) {
        toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        content_->setVisible(expanded);
    });
}

bool DisclosureGroup::isExpanded() const {
    return toggle_->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded) {
    // Setting the state it already has emits no signal and changes nothing.
    toggle_->setChecked(expanded);
}

} // namespace tonwick
