/*
 * Builds a centred placeholder of symbol, title and optional description, held in the middle by a
 * stretch above and below. Widgets passed to addAction() join one row beneath the texts, which is
 * created at the first call.
 */
#include "interface/common/ContentUnavailableView.h"

#include "interface/common/DetailStyle.h"
#include "interface/common/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tonwick {

ContentUnavailableView::ContentUnavailableView(const QString& title, const QString& symbol,
                                               const QString& description, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* image = new QLabel(this);
    // The symbol is rendered once, with the palette and pixel ratio in force at construction.
    image->setPixmap(icon(symbol, secondaryColour(palette())).pixmap(QSize(44, 44), devicePixelRatioF()));
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    layout->addSpacing(4);
    title_ = makeLabel(title, TextStyle::title2, std::nullopt, false, this);
    QFont bold = title_->font();
    bold.setWeight(QFont::Bold);
    title_->setFont(bold);
    title_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_);
    description_ = makeLabel(description, TextStyle::body, secondaryColour(palette()), false, this);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    // A hidden label takes no room in the layout, so an empty description leaves no gap.
    description_->setVisible(!description.isEmpty());
    layout->addWidget(description_);
    layout->addStretch(1);
    setAccessibleName(title);
}

QString ContentUnavailableView::title() const {
    return title_->text();
}

QString ContentUnavailableView::description() const {
    return description_->text();
}

void ContentUnavailableView::addAction(QWidget* action) {
    if (!actions_) {
        actions_ = new QHBoxLayout;
        actions_->setSpacing(12);
        // The cast holds because the constructor installs a QVBoxLayout.
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addLayout(actions_);
        row->addStretch(1);
        // Position count() - 1 is just before the closing stretch, which must stay last to keep
        // the content centred. The count is read again after the spacing goes in, so the row lands
        // below it.
        layout->insertSpacing(layout->count() - 1, 10);
        layout->insertLayout(layout->count() - 1, row);
    }
    actions_->addWidget(action, 0, Qt::AlignVCenter);
}

} // namespace tonwick
