#pragma once
// Decoding of a disc's ".TOC.plist" (XML or binary property list) into its table of contents. Strict: each
// key the system reads must be present, unless optional, and hold exactly its type; other keys are ignored.

#include "cd/InspectorDiscSource.h"

#include <QByteArrayView>

#include <stdexcept>

namespace tonwick {

// Bytes that are no property list, or a property list that is no table of contents; the text says which key
// is at fault.
class PropertyListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

InspectorDiscSource::TableOfContents decodeTableOfContents(QByteArrayView bytes);

} // namespace tonwick
