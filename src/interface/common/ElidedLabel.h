#pragma once
// One line of text that an ellipsis shortens, at its end or in its middle, when it does not fit.

#include <QLabel>

namespace tonwick {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The whole text, which is also the accessible name; text() is what fits.
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode_;
    QString fullText_;
};

} // namespace tonwick
