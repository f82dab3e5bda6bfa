#pragma once
// What the update checker needs of the application's interface: modal alerts the user answers later, and
// the end of the application once an update has been handed to the swap script. The interface shows real
// message boxes; tests answer the alerts themselves.

#include "update/UpdateAlert.h"

#include <QCoroTask>

namespace tonwick {

class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;

    // Shows the alert modally, without blocking or running a nested event loop, and ends with the index of
    // the button the user pressed.
    virtual QCoro::Task<int> runAlert(UpdateAlert alert) = 0;

    // Closes the application's windows and leaves its event loop, even when a window would refuse to
    // close.
    virtual void terminateApplication() = 0;
};

} // namespace tonwick
