#include "interface/QtFileChooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace tonwick {
namespace {

// A file dialog whose default button also chooses selected folders when files may be chosen, instead of
// opening them. Return in the file name field still opens a typed folder, as in every file panel.
class OpenPanel final : public QFileDialog {
public:
    OpenPanel(QWidget* parent, bool filesAndFolders)
        : QFileDialog(parent)
        , filesAndFolders(filesAndFolders) {}

    QList<QUrl> chosen;

    void accept() override {
        const bool fromNameField =
            sender() && sender() == findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (filesAndFolders && !fromNameField) {
            const QStringList selected = selectedFiles();
            const bool allExist = !selected.isEmpty() &&
                                  std::all_of(selected.begin(), selected.end(),
                                              [](const QString& path) { return QFileInfo::exists(path); });
            if (allExist) {
                for (const QString& path : selected)
                    chosen.append(QUrl::fromLocalFile(path));
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool filesAndFolders;
};

} // namespace

void QtFileChooser::choose(Request request, Completion completion) {
    const bool filesAndFolders = request.chooseFiles && request.chooseFolders;
    // Over the window the user asked from: the active one of ours, else the given window.
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : window_.data();
    auto* panel = new OpenPanel(parent, filesAndFolders);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the platform dialogs cannot choose files and folders in one selection.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowTitle(request.title);
    panel->setLabelText(QFileDialog::Accept, request.prompt);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    if (request.chooseFiles)
        panel->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                           : QFileDialog::ExistingFile);
    else {
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly);
    }
    if (request.startingFolder && request.startingFolder->isLocalFile())
        panel->setDirectory(request.startingFolder->toLocalFile());
    else
        panel->setDirectory(lastFolder_->isEmpty() ? QDir::homePath() : *lastFolder_);
    if (!request.message.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
            auto* message = new QLabel(request.message, panel);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (filesAndFolders) {
        // Qt renames the button "Open" while a folder is typed or selected; here the button chooses it. These
        // connections follow Qt's own, so the prompt is put back after each renaming.
        const auto keepPrompt = [panel, prompt = request.prompt] {
            panel->setLabelText(QFileDialog::Accept, prompt);
        };
        if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            QObject::connect(name, &QLineEdit::textChanged, panel, keepPrompt);
        for (auto* view : panel->findChildren<QAbstractItemView*>()) {
            if (request.allowsMultipleSelection)
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            if (QItemSelectionModel* selection = view->selectionModel()) {
                QObject::connect(selection, &QItemSelectionModel::selectionChanged, panel, keepPrompt);
                QObject::connect(selection, &QItemSelectionModel::currentChanged, panel, keepPrompt);
            }
        }
    }
    panel->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    // Shared with the panel, which may outlive the chooser.
    QObject::connect(panel, &QDialog::finished, panel,
                     [panel, lastFolder = lastFolder_] { *lastFolder = panel->directory().absolutePath(); });
    QObject::connect(panel, &QDialog::finished, panel,
                     [panel, completion = std::move(completion)](int result) {
                         if (result != QDialog::Accepted) {
                             completion(std::nullopt);
                             return;
                         }
                         QList<QUrl> urls = panel->chosen;
                         if (urls.isEmpty())
                             for (const QString& path : panel->selectedFiles())
                                 urls.append(QUrl::fromLocalFile(path));
                         completion(urls);
                     });
    panel->open();
}

} // namespace tonwick
