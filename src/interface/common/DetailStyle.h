#pragma once
// Text styles, colours and small building blocks shared by the detail views, the spectrum chart and the
// measurement cards: fonts relative to the application font, the secondary and fill colours, labels with a
// leading symbol, and selectable text labels.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

class QPalette;
class QPushButton;

namespace tonwick {

enum class TextStyle { largeTitle, title2, title3, headline, subheadline, body, callout, caption, caption2 };

QFont textFont(TextStyle style);

// Secondary text: the window text with reduced opacity.
QColor secondaryColour(const QPalette& palette);
// The quiet background of measurement cards.
QColor cardFillColour(const QPalette& palette);
// Warnings and suspected cutoffs.
QColor orangeColour();

// A text label in one style and, when given, one colour; optionally selectable with the mouse and keyboard.
QLabel* makeLabel(const QString& text, TextStyle style, std::optional<QColor> colour = std::nullopt,
                  bool selectable = false, QWidget* parent = nullptr);

// Fills the button with the accent colour, as the main action of its window or sheet.
void makeProminent(QPushButton* button);

// A symbol followed by a text, both in the same colour. The text is the widget's accessible name.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString& symbol, const QString& text, TextStyle style,
                std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);

    QString text() const;
    QString symbol() const { return symbol_; }
    void setText(const QString& text);
    // Lets a long text continue on further lines.
    void setWordWrap(bool wrap);

private:
    QString symbol_;
    QLabel* text_;
};

} // namespace tonwick
