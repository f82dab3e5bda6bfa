#pragma once
// The "Updates" settings tab: one switch for the start-up update check, bound to the checker's setting.
// It sets only its width; the settings window sets its height.

#include <QWidget>

class QCheckBox;

namespace tonwick {

class AppUpdate;

class AppUpdateSettings : public QWidget {
    Q_OBJECT

public:
    explicit AppUpdateSettings(AppUpdate& updates, QWidget* parent = nullptr);

private:
    void refresh();

    AppUpdate& updates_;
    QCheckBox* toggle_;
};

} // namespace tonwick
