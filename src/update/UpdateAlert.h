#pragma once
// One modal alert of the update checker, as the user sees it: the message text, the informative text below
// it and the buttons from first to last. The first button is the default one; the last one answers Escape.

#include <QString>
#include <QStringList>

namespace tonwick {

struct UpdateAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons;

    bool operator==(const UpdateAlert&) const = default;
};

} // namespace tonwick
