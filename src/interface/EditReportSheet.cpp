/*
 * Lets the user edit a report's track details in a window-modal dialog. The fields start from a
 * copy of the report, and nothing reaches the model until Save is pressed. The static functions
 * hold the text rules: canSave decides whether the input is acceptable, both for the button and
 * again on saving, and normalized turns the texts into metadata. saveDraft then looks the report
 * up by id in the model and submits the edit.
 */
#include "interface/EditReportSheet.h"

#include "interface/common/DetailStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tonwick {

// Accepts an optional sign followed by ASCII digits. The digits are checked by hand because
// toLongLong also tolerates surrounding spaces. A lone sign, or a number too large for 64 bits,
// gives no value.
std::optional<qint64> EditReportSheet::wholeNumber(const QString& text) {
    qsizetype start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

// The year is optional but must have four digits by value: "+1999" passes, while "0999" is 999 and
// fails. It is not trimmed, so a single space counts as a bad year rather than an empty one.
bool EditReportSheet::canSave(const QString& title, const QString& year) {
    if (title.trimmed().isEmpty())
        return false;
    if (year.isEmpty())
        return true;
    const auto value = wholeNumber(year);
    return value && *value >= 1000 && *value <= 9999;
}

// Expects input that canSave has accepted, because a year that does not parse is simply cleared.
// Catalogue numbers are trimmed and empty pieces dropped, so " A1, ,B2," yields A1 and B2. Artist
// and album stay as typed.
PublishedInspection::Metadata EditReportSheet::normalized(PublishedInspection::Metadata draft,
                                                          const QString& year,
                                                          const QString& catalogNumbers) {
    draft.title = draft.title.trimmed();
    draft.year = wholeNumber(year);
    draft.catalogNumbers.clear();
    for (const QString& piece : catalogNumbers.split(QLatin1Char(','))) {
        const QString number = piece.trimmed();
        if (!number.isEmpty())
            draft.catalogNumbers << number;
    }
    return draft;
}

// The fields read report_ because the parameter has been moved from, so report_ must be declared
// ahead of them. The widgets start without a parent and get this dialog as theirs through the
// layouts.
EditReportSheet::EditReportSheet(TonwickModel& model, TonwickReport report, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , report_(std::move(report))
    , title_(new QLineEdit(report_.metadata.title))
    , artist_(new QLineEdit(report_.metadata.artist))
    , album_(new QLineEdit(report_.metadata.album))
    , year_(new QLineEdit(report_.metadata.year ? QString::number(*report_.metadata.year) : QString()))
    , catalogNumbers_(new QLineEdit(report_.metadata.catalogNumbers.join(QStringLiteral(", "))))
    , cancel_(new QPushButton(tr("Cancel")))
    , save_(new QPushButton(tr("Save"))) {
    setWindowTitle(tr("Edit Track Details"));
    title_->setObjectName(QStringLiteral("titleField"));
    artist_->setObjectName(QStringLiteral("artistField"));
    album_->setObjectName(QStringLiteral("albumField"));
    year_->setObjectName(QStringLiteral("yearField"));
    catalogNumbers_->setObjectName(QStringLiteral("catalogNumbersField"));
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    save_->setObjectName(QStringLiteral("saveButton"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(440);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);
    QLabel* heading = makeLabel(tr("Edit Track Details"), TextStyle::title2);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    stack->addWidget(heading);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Track title"), title_);
    form->addRow(tr("Artist"), artist_);
    form->addRow(tr("Album"), album_);
    form->addRow(tr("Year"), year_);
    form->addRow(tr("Catalogue numbers"), catalogNumbers_);
    stack->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    stack->addLayout(buttons);
    // Escape rejects the dialog; Return presses Save only, whichever field has the focus.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    save_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &EditReportSheet::saveDraft);

    // Only these two fields take part in canSave, so edits to the others cannot change the button.
    for (QLineEdit* field : {title_, year_})
        connect(field, &QLineEdit::textChanged, this, &EditReportSheet::updateSaveButton);
    // The button also depends on the model being busy, which can change while the user types
    // nothing.
    connect(&model_, &TonwickModel::progressChanged, this, &EditReportSheet::updateSaveButton);
    connect(&model_, &TonwickModel::loadingChanged, this, &EditReportSheet::updateSaveButton);
    // The initial texts were set before the connections existed, so the first state has to be
    // computed here.
    updateSaveButton();
    // Taken once all rows are in place, since the size hint depends on them.
    setFixedHeight(sizeHint().height());
    title_->setFocus();
}

void EditReportSheet::updateSaveButton() {
    save_->setEnabled(canSave(title_->text(), year_->text()) && !model_.isBusy());
}

void EditReportSheet::saveDraft() {
    if (!canSave(title_->text(), year_->text()))
        return;
    // Starting from the existing metadata keeps any value the sheet has no field for.
    PublishedInspection::Metadata draft = report_.metadata;
    draft.title = title_->text();
    draft.artist = artist_->text();
    draft.album = album_->text();
    const auto metadata = normalized(std::move(draft), year_->text(), catalogNumbers_->text());
    // The edit applies to the report as the library holds it now: work done while the sheet was open (a
    // merged analysis, a publication) is kept, and a report removed meanwhile is not written back.
    const auto& reports = model_.reports();
    const auto current = std::find_if(reports.begin(), reports.end(), [this](const TonwickReport& report) {
        return report.id == report_.id;
    });
    if (current == reports.end()) {
        accept();
        return;
    }
    // A refused edit keeps the sheet open with what the user typed, to be saved once the model is free.
    if (model_.saveTrackDetails(*current, metadata) == TonwickModel::SaveOutcome::busy) {
        // Brings the button in line with the model's state; the progress and loading signals
        // update it again later.
        updateSaveButton();
        return;
    }
    accept();
}

} // namespace tonwick
