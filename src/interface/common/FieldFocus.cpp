/*
 * Switches a field on and off and remembers in a dynamic property whether it had the focus.
 */
#include "interface/common/FieldFocus.h"

#include <QWidget>

namespace tonwick {
namespace {

constexpr auto refocusProperty = "tonwickRefocusWhenEnabled";

} // namespace

void setFieldEnabled(QWidget& field, bool enabled) {
    // Checked before setEnabled, because disabling a widget takes its focus away.
    if (!enabled && field.isEnabled() && field.hasFocus())
        field.setProperty(refocusProperty, true);
    field.setEnabled(enabled);
    if (enabled && field.property(refocusProperty).toBool()) {
        field.setProperty(refocusProperty, false);
        if (field.isVisible())
            field.setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tonwick
