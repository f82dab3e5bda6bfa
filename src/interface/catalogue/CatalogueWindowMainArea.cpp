/*
 * Passes drags and drops over the main area to CatalogueWindowState and shows an outline when the
 * state says so. The drag events only report to the state; its dropTargetChanged signal comes back
 * to show or hide the highlight. The highlight lies outside the page layout, so this widget keeps
 * its size and stacking order right.
 */
#include "interface/catalogue/CatalogueWindowMainArea.h"

#include "interface/catalogue/CatalogueWindowState.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

namespace tonwick {
namespace {

// A rounded accent outline just inside the area's border; it takes no mouse events.
class DropHighlight final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole stroke
        // inside: along the left edge it covers 0 to 2.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
};

} // namespace

CatalogueWindowMainArea::CatalogueWindowMainArea(CatalogueWindowState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , highlight_(new DropHighlight(this)) {
    setAcceptDrops(true);
    highlight_->setAttribute(Qt::WA_TransparentForMouseEvents);
    highlight_->hide();
    connect(&state_, &CatalogueWindowState::dropTargetChanged, this, [this] {
        highlight_->setVisible(state_.dropTarget());
        // The pages are added to this widget after the highlight and would otherwise cover it.
        highlight_->raise();
    });
}

void CatalogueWindowMainArea::dragEnterEvent(QDragEnterEvent* event) {
    state_.updateDropTarget(true);
    // Qt delivers the drop only if the drag was accepted on entering.
    if (event->mimeData()->hasUrls() && !state_.model().isBusy())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CatalogueWindowMainArea::dragLeaveEvent(QDragLeaveEvent* event) {
    state_.updateDropTarget(false);
    QWidget::dragLeaveEvent(event);
}

void CatalogueWindowMainArea::dropEvent(QDropEvent* event) {
    const bool accepted = state_.handleDrop(event->mimeData()->urls());
    // A drop is not followed by a leave event, so the highlight has to be ended here too.
    state_.updateDropTarget(false);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CatalogueWindowMainArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    highlight_->setGeometry(rect());
}

} // namespace tonwick
