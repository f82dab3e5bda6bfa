#pragma once
// Enables and disables a field that waits while its input is checked. Disabling a field moves the keyboard
// focus on to the next control, where typing or the space bar would act on that control (a sheet's Close
// button, for one); a field that had the focus takes it back when it is enabled again.

class QWidget;

namespace tonwick {

void setFieldEnabled(QWidget& field, bool enabled);

} // namespace tonwick
