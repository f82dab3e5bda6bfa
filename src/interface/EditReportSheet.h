#pragma once
// The window-modal sheet "Edit Track Details" for one report's title, artist, album, year and catalogue
// numbers. It validates and normalises the edit and hands it to the model. While the model is busy Save is
// disabled and the sheet stays open with the user's edits; Save returns when the running unit ends.

#include "library/TonwickModel.h"
#include "reports/TonwickReport.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace tonwick {

class EditReportSheet : public QDialog {
    Q_OBJECT

public:
    // Saves through model.saveTrackDetails with the report the sheet was made for.
    EditReportSheet(TonwickModel& model, TonwickReport report, QWidget* parent = nullptr);

    // The year text as a whole decimal number (optional sign, digits only, 64-bit); absent otherwise.
    static std::optional<qint64> wholeNumber(const QString& text);
    // Save's rule: a title that is not blank and a year that is empty or a whole number within 1000 … 9999.
    static bool canSave(const QString& title, const QString& year);
    // The metadata Save hands on: the title trimmed, the year parsed, the catalogue numbers split at ",".
    static PublishedInspection::Metadata normalized(PublishedInspection::Metadata draft, const QString& year,
                                                    const QString& catalogNumbers);

private:
    void updateSaveButton();
    void saveDraft();

    TonwickModel& model_;
    TonwickReport report_;
    QLineEdit* title_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* year_;
    QLineEdit* catalogNumbers_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace tonwick
