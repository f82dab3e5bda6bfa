#pragma once
// The catalogue's split view: the list pane (source and view pickers with the count, the album list or a
// track list, the opened album's header) and the detail pane (album overview, report detail or a
// placeholder). The panes keep no state: each refresh shows the window state's current content.

#include "interface/catalogue/CatalogueWindowState.h"

#include <QSplitter>

#include <optional>
#include <variant>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace tonwick {

class AlbumsTable;
class ElidedLabel;
class TracksTable;

class CatalogueWindowPanes final : public QSplitter {
    Q_OBJECT

public:
    explicit CatalogueWindowPanes(CatalogueWindowState& state, QWidget* parent = nullptr);

    // Recomputes the content and shows it.
    void refresh();
    // Follows a change of the model's selection without recomputing the rows.
    void refreshSelection();
    // Follows a change of the model's busy state, which the content does not depend on.
    void refreshBusy();

    const CatalogueContent& content() const { return content_; }

private:
    struct ReportShown {
        QString id;
        bool withAlbumButton;
        bool operator==(const ReportShown&) const = default;
    };
    struct AlbumShown {
        ReportAlbum::ID id;
        bool withOpenTracks;
        bool operator==(const AlbumShown&) const = default;
    };
    enum class Placeholder { album, report };
    using DetailChoice = std::variant<Placeholder, AlbumShown, ReportShown>;

    QWidget* makeListHeader();
    QWidget* makeReportDetailPane(const TonwickReport& report);
    void refreshListHeader();
    void refreshDetail();
    void showDetail(QWidget* view);

    CatalogueWindowState& state_;
    CatalogueContent content_;
    QButtonGroup* sourcePicker_;
    QButtonGroup* viewPicker_;
    QLabel* count_;
    QStackedWidget* lists_;
    AlbumsTable* albums_;
    QWidget* tracksPage_;
    QWidget* openedHeader_;
    ElidedLabel* openedTitle_;
    QToolButton* allAlbums_;
    TracksTable* tracks_;
    QStackedWidget* detailStack_;
    QWidget* detail_ = nullptr;
    std::optional<DetailChoice> detailChoice_;
};

} // namespace tonwick
