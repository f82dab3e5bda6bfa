#pragma once
// One measurement as a card: a caption title, the value in large digits with its unit, and an optional
// coverage line. Callers pass finished texts; "—" stands for a missing value and never shows a unit.

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace tonwick {

struct ReportMetric {
    QString title;
    QString value;
    QString unit;
    std::optional<QString> coverage;

    bool operator==(const ReportMetric&) const = default;

    bool showsUnit() const { return !unit.isEmpty() && value != QStringLiteral("—"); }
    // Title, value, unit and coverage read together, the way assistive technology announces the card.
    QString spokenText() const;
};

// Draws a ReportMetric. The title shrinks to 75 % and the value row to 70 % before either is cut off.
class ReportMetricCard : public QWidget {
    Q_OBJECT

public:
    explicit ReportMetricCard(ReportMetric metric, QWidget* parent = nullptr);

    const ReportMetric& metric() const { return metric_; }
    void setMetric(ReportMetric metric);

    // The texts as the card draws them at a width, each with its font: shrunk as far as it needs, then cut
    // off with an ellipsis. The unit is empty when it is not shown or has no room left.
    struct Lines {
        QFont titleFont;
        QString title;
        QFont valueFont;
        QString value;
        QFont unitFont;
        QString unit;
        // Where the unit starts, from the card's leading edge.
        qreal unitLeft = 0;
    };
    Lines linesAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ReportMetric metric_;
};

} // namespace tonwick
