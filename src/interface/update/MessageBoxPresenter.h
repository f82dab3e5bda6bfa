#pragma once
// The update checker's alerts as application-modal message boxes over the given window, shown without
// blocking: the task ends when the user presses a button. The first button is the default one (Return),
// the last one answers Escape. Ending the application closes every window and leaves the event loop.

#include "update/UpdatePresenter.h"

#include <QPointer>
#include <QWidget>

namespace tonwick {

class MessageBoxPresenter final : public UpdatePresenter {
public:
    // The window the alerts are shown over; without one they open as windows of their own.
    void setWindow(QWidget* window) { window_ = window; }

    QCoro::Task<int> runAlert(UpdateAlert alert) override;
    void terminateApplication() override;

private:
    QPointer<QWidget> window_;
};

} // namespace tonwick
