#pragma once
// The model's open panel as a Qt file dialog: shown window-modal over the given window, without blocking;
// the completion runs when the user confirms or cancels. Files and folders can be chosen together.

#include "library/FileChooser.h"

#include <QPointer>
#include <QWidget>

namespace tonwick {

class QtFileChooser final : public FileChooser {
public:
    // The window the panels are shown over; without one they open as their own windows.
    void setWindow(QWidget* window) { window_ = window; }

    void choose(Request request, Completion completion) override;

private:
    QPointer<QWidget> window_;
};

} // namespace tonwick
