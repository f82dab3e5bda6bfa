#pragma once
// The window-modal sheet "Analyze Audio CD": the mounted discs with their tracks, the edition lookup and
// the choice of an edition, and the button that hands disc and edition to the presenter. It lists the discs
// when it is first shown, on Refresh and on every mount or unmount; it analyses nothing itself and does not
// close itself on "Analyze Disc".

#include "interface/cd/DiscChooserState.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace tonwick {

class BusyIndicator;
class ContentUnavailableView;
class SymbolLabel;

class DiscChooser final : public QDialog {
    Q_OBJECT

public:
    explicit DiscChooser(DiscChooserState::Analyze analyze,
                         DiscChooserServices services = DiscChooserServices::standard(),
                         QWidget* parent = nullptr);

    // A track's length as minutes and seconds, "m:ss", whole seconds; minutes are never folded into hours.
    static QString durationText(double seconds);

    DiscChooserState& state() { return state_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QWidget* makeSearchingPanel();
    QWidget* makeDiscPanel();
    void refresh();
    void updateDiscContent(const InspectorDiscSource& disc);
    void updateDiscPicker();
    void updateTracks(const InspectorDiscSource& disc);
    void updateEditionPicker();

    DiscChooserState state_;
    bool shownOnce_ = false;
    QWidget* content_;
    QWidget* searching_;
    ContentUnavailableView* empty_;
    QLabel* mountFailure_;
    QWidget* discPanel_;
    QComboBox* discPicker_ = nullptr;
    QTreeWidget* tracks_ = nullptr;
    QPushButton* lookUp_ = nullptr;
    BusyIndicator* lookupIndicator_ = nullptr;
    QLabel* trackCount_ = nullptr;
    QWidget* editionRow_ = nullptr;
    QComboBox* editionPicker_ = nullptr;
    QLabel* status_ = nullptr;
    SymbolLabel* unreadable_ = nullptr;
    QPushButton* refresh_;
    QPushButton* cancel_;
    QPushButton* analyze_;
};

} // namespace tonwick
