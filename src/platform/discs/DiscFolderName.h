#pragma once
// The name of the folder a disc is mounted at, made from its volume name (the CD-Text album title or
// "Audio CD"), which comes from the disc and so may hold anything.

#include <QString>

namespace tonwick {

// "/" becomes "-" and control characters become spaces; the ends are trimmed, and a name that is then empty,
// "." or ".." becomes "Audio CD". Long names are cut so that the name with a " 99" suffix fits a file name.
QString discFolderName(const QString& volumeName);

// The n-th candidate for a unique folder: the name itself, then "name 2", "name 3", …
QString discFolderCandidate(const QString& name, int attempt);

} // namespace tonwick
