#pragma once
// The drop target of the catalogue window's main area and the highlight drawn over it while a drag is
// accepted; the window state decides what a drop does.

#include <QWidget>

namespace tonwick {

class CatalogueWindowState;

class CatalogueWindowMainArea final : public QWidget {
    Q_OBJECT

public:
    explicit CatalogueWindowMainArea(CatalogueWindowState& state, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CatalogueWindowState& state_;
    QWidget* highlight_;
};

} // namespace tonwick
