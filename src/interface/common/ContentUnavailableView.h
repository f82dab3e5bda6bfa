#pragma once
// The empty-content view of placeholders and empty states: a large symbol, a title, an optional description
// and an optional row of actions, centred in the space it is given.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace tonwick {

class ContentUnavailableView final : public QWidget {
    Q_OBJECT

public:
    ContentUnavailableView(const QString& title, const QString& symbol, const QString& description = {},
                           QWidget* parent = nullptr);

    QString title() const;
    QString description() const;
    const QString& symbol() const { return symbol_; }
    // Adds a widget to the action row below the description (spacing 12, natural width).
    void addAction(QWidget* action);

private:
    QString symbol_;
    QLabel* title_;
    QLabel* description_;
    QHBoxLayout* actions_ = nullptr;
};

} // namespace tonwick
