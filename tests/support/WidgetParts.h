#pragma once
// A view's parts in widget tests, found by the object names the views give them.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace tonwick::test {

// The descendant of `parent` of type T with the object name; throws, which fails the test, when there is
// none.
template <typename T> T* part(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("no ") + T::staticMetaObject.className() + " named " + name);
    return found;
}

template <typename T> T* part(const QObject* parent, const char* name) {
    return part<T>(*parent, name);
}

} // namespace tonwick::test
