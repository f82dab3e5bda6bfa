/*
 * Resolves a link by text alone against a map of the tree's links. The components still to visit
 * wait in one queue while the path reached so far grows and shrinks beside it, and each link met
 * on the way puts its own target at the front of the queue.
 */
#include "update/selfupdater/BundleLinks.h"

#include <QList>

#include <deque>

namespace tonwick::QorvelSelfUpdater {
namespace {

constexpr int maximumLinksFollowed = 40;

QList<QByteArray> componentsOf(const QByteArray& path) {
    QList<QByteArray> components = path.split('/');
    components.removeAll(QByteArray());
    return components;
}

} // namespace

bool linkStaysInside(const std::map<QByteArray, QByteArray>& links, const QByteArray& linkPath) {
    QList<QByteArray> resolved = componentsOf(linkPath);
    // Targets are read from the link's folder: "a/b/l" with target "../c" starts at a/b, steps
    // back to a and ends at a/c.
    resolved.removeLast();
    const auto start = links.find(linkPath);
    if (start == links.end() || start->second.startsWith('/'))
        return false;
    const QList<QByteArray> target = componentsOf(start->second);
    std::deque<QByteArray> pending(target.begin(), target.end());
    int followed = 1;
    while (!pending.empty()) {
        const QByteArray component = pending.front();
        pending.pop_front();
        if (component == ".")
            continue;
        if (component == "..") {
            if (resolved.isEmpty())
                return false;
            resolved.removeLast();
            continue;
        }
        resolved.append(component);
        const auto link = links.find(resolved.join('/'));
        if (link == links.end())
            continue;
        // The starting link counts as 1, so the 41st link is refused; this also ends cycles.
        if (link->second.startsWith('/') || ++followed > maximumLinksFollowed)
            return false;
        // The link's target replaces it, read from the folder that holds the link.
        resolved.removeLast();
        const QList<QByteArray> next = componentsOf(link->second);
        pending.insert(pending.begin(), next.begin(), next.end());
    }
    // A top-level link to "." leaves nothing here, which is the root itself.
    return !resolved.isEmpty();
}

} // namespace tonwick::QorvelSelfUpdater
