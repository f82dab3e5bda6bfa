#pragma once
// Finds the supported audio files in a user's selection of files and folders: chosen files are taken as they
// are, chosen folders are searched without following links, entering hidden folders or packages.

#include "platform/work/BlockingAudioWork.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tonwick {

// Whether a path extension, compared after lower-casing, is one of the supported audio extensions.
bool isSupportedAudioExtension(const QString& extension);

// The supported regular files of the selection as standardised file URLs without duplicates, sorted by path
// in the localised standard order. Unreadable entries are passed over. Blocking; throws CancellationError.
QList<QUrl> findAudioFiles(const QList<QUrl>& chosen, const BlockingAudioWork::Cancellation& cancellation);

} // namespace tonwick
