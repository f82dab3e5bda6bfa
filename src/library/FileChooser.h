#pragma once
// The open panel as the model sees it: a request the user answers later. The interface shows a non-blocking
// file dialog; tests answer the request themselves.

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tonwick {

class FileChooser {
public:
    struct Request {
        QString title;
        QString message;
        // Text of the default button.
        QString prompt;
        bool chooseFiles = true;
        bool chooseFolders = false;
        bool allowsMultipleSelection = false;
        // Folder the panel opens in; the panel's own choice when absent.
        std::optional<QUrl> startingFolder;
    };

    // Called once on the GUI thread with the chosen URLs, or with nothing when the user cancelled.
    using Completion = std::function<void(std::optional<QList<QUrl>>)>;

    virtual ~FileChooser() = default;

    // Shows the panel and returns at once, without blocking or running a nested event loop.
    virtual void choose(Request request, Completion completion) = 0;
};

} // namespace tonwick
