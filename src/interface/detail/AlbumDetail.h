#pragma once
// The read-only overview of one album group: title, artist, track count and play time, completeness, six
// summary cards and the album's years, catalogue numbers, recording formats and last analysis date. Every
// value comes from the ReportAlbum; the texts are built by the functions below.

#include "interface/detail/ReportMetric.h"
#include "reports/ReportAlbum.h"

#include <QScrollArea>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tonwick {

// An album's duration rounded to whole seconds (halves away from zero), as h:mm:ss from one hour, else m:ss.
QString albumDurationText(double seconds);
// "1 analyzed track" or the count and " analyzed tracks", then " · " and the duration when it is positive.
QString albumSummaryText(const ReportAlbum& album);
// "11 of 12 track reports complete"; absent when every report is complete.
std::optional<QString> albumCompletionText(const ReportAlbum& album);
// The spread of the tracks' integrated loudness: one value, or the minimum, " to " and the maximum.
QString loudnessSpanText(const ReportAlbum& album);
std::array<ReportMetric, 6> albumMetrics(const ReportAlbum& album);

// One row of the album facts below the cards: a label and its value, shown only when the value exists.
struct AlbumFact {
    QString label;
    QString value;

    bool operator==(const AlbumFact&) const = default;
};
QList<AlbumFact> albumFacts(const ReportAlbum& album);

class AlbumDetail : public QScrollArea {
    Q_OBJECT

public:
    // Without openTracks there is no "Show Tracks" button.
    explicit AlbumDetail(ReportAlbum album, std::function<void()> openTracks = {}, QWidget* parent = nullptr);

    const ReportAlbum& album() const { return album_; }
    // Redraws with new summary values of the same album.
    void setAlbum(ReportAlbum album);

private:
    void draw();

    ReportAlbum album_;
    std::function<void()> openTracks_;
    QWidget* page_;
};

} // namespace tonwick
