#pragma once
// Where the symbolic links of a bundle lead, worked out on the bundle's own tree rather than by asking the
// file system, so that a link is judged by the tree that was walked.

#include <QByteArray>

#include <map>

namespace tonwick::QorvelSelfUpdater {

// Whether the link at linkPath leads to an entry strictly inside the tree (never to its root): its target is
// relative and, resolved component by component, following the tree's further links (`links`: relative
// path → target) the way the file system would, it never climbs above the root. A component that does not
// exist is taken as written. More than 40 links on the way count as leaving.
bool linkStaysInside(const std::map<QByteArray, QByteArray>& links, const QByteArray& linkPath);

} // namespace tonwick::QorvelSelfUpdater
