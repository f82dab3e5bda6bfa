#pragma once
// Files kept out of publishing: those inside a folder named "Test" (any case), reached directly or through
// symbolic links.

#include <QUrl>

namespace tonwick {

// Looks at the folders of the standardised path first, then at those of the link-resolved path.
bool isPrivateLocation(const QUrl& file);

} // namespace tonwick
