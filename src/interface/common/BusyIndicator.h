#pragma once
// A small indeterminate spinner: a ring of fading spokes that turns while the widget is visible.

#include <QTimer>
#include <QWidget>

namespace tonwick {

class BusyIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter = 16, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    int step_ = 0;
    QTimer timer_;
};

} // namespace tonwick
