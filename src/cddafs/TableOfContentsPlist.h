#pragma once
// The ".TOC.plist" file of a mounted disc: an XML property list with a "Sessions" array, each session with
// its "Leadout Block" and "Track Array" of "Point", "Start Block", "Data" and "Pre-Emphasis Enabled".

#include "cddafs/DiscLayout.h"

#include <string>
#include <vector>

namespace tonwick::cddafs {

std::string tableOfContentsPlist(const std::vector<DiscSession>& sessions);

} // namespace tonwick::cddafs
