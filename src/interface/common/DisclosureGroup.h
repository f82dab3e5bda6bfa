#pragma once
// A titled section whose content the user shows and hides; collapsed at first.

#include <QWidget>

class QToolButton;

namespace tonwick {

class DisclosureGroup : public QWidget {
    Q_OBJECT

public:
    DisclosureGroup(const QString& title, QWidget* content, QWidget* parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton* toggle() const { return toggle_; }

private:
    QToolButton* toggle_;
    QWidget* content_;
};

} // namespace tonwick
