#pragma once
// Sizes an alert to its texts: wide enough for the title bar to show its title whole, with the message in a
// few long lines instead of the narrow column a message box wraps it into by itself.

class QMessageBox;

namespace tonwick {

// Call once the alert's title, texts, icon and buttons are set; setting them again undoes it.
void fitAlertToTexts(QMessageBox& alert);

} // namespace tonwick
