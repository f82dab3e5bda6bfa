#pragma once
// The "Rip Folder" settings tab: the monitoring switch, the chosen folder and the button that chooses it,
// with the last rip-folder or work error. It shows the model's state only and calls two model operations.

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace tonwick {

class ElidedLabel;
class SymbolLabel;
class TonwickModel;

class RipFolderSettingsTab : public QWidget {
    Q_OBJECT

public:
    explicit RipFolderSettingsTab(TonwickModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    TonwickModel& model_;
    QCheckBox* toggle_;
    QWidget* pathRow_;
    ElidedLabel* path_;
    QPushButton* choose_;
    SymbolLabel* issue_;
};

} // namespace tonwick
