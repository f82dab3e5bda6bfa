#include "interface/QtFileChooser.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <memory>

namespace tonwick {
namespace {

// A file dialog that also accepts selected folders when files may be chosen, instead of opening them.
class OpenPanel final : public QFileDialog {
public:
    OpenPanel(QWidget* parent, bool filesAndFolders)
        : QFileDialog(parent)
        , filesAndFolders(filesAndFolders) {}

    QList<QUrl> chosen;

    void accept() override {
        if (filesAndFolders) {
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
    auto* panel = new OpenPanel(window_, filesAndFolders);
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
    if (!request.message.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
            auto* message = new QLabel(request.message, panel);
            message->setWordWrap(true);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (filesAndFolders && request.allowsMultipleSelection) {
        for (auto* view : panel->findChildren<QAbstractItemView*>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    panel->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);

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
