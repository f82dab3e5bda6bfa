#pragma once
// The model's open panel as a Qt file dialog: shown window-modal over the window the user asked from (the
// active window, else the given one), without blocking;
// the completion runs when the user confirms or cancels. Files and folders can be chosen together. A panel
// without a starting folder opens where the last one was left, the first one in the home folder.

#include "library/FileChooser.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tonwick {

class QtFileChooser final : public FileChooser {
public:
    // The window the panels are shown over while none of ours is active; without one they open as their own
    // windows.
    void setWindow(QWidget* window) { window_ = window; }

    void choose(Request request, Completion completion) override;

private:
    QPointer<QWidget> window_;
    // Where the last panel was left; empty before the first.
    std::shared_ptr<QString> lastFolder_ = std::make_shared<QString>();
};

} // namespace tonwick
