#pragma once
// The "Publishing" settings tab: the publishing key (entered and checked, or shown as connected with a
// button that copies it), the automatic-publishing switch and, while a local key is saved, "Disconnect".
// The key state is read anew each time the tab is shown; leaving the tab cancels a running operation.

#include "interface/settings/ConnectionSettingsState.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tonwick {

class SymbolLabel;

class ConnectionSettings final : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionSettings(TonwickModel& model, QWidget* parent = nullptr);

    ConnectionSettingsState& state() { return state_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    ConnectionSettingsState state_;
    QWidget* knownRow_;
    SymbolLabel* connectedLabel_;
    SymbolLabel* foundLabel_;
    QPushButton* copy_;
    QWidget* entryRows_;
    QLineEdit* keyField_;
    QPushButton* connect_;
    SymbolLabel* issue_;
    QLabel* keyFooter_;
    QCheckBox* automatic_;
    QWidget* disconnectSection_;
    QPushButton* disconnect_;
};

} // namespace tonwick
