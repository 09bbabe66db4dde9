/*
 * Finds a window's descendant by name without regard to case; `komponens` repeats the findChildren
 * search and takes the element at the index `komponensindex` returned.
 */
#include "komponens.h"

#include <QObject>

namespace kozos {

int komponensindex(const QObject* window, const QString& name) {
    if (!window)
        return -1;
    const QList<QObject*> all = window->findChildren<QObject*>();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i]->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QObject* komponens(const QObject* window, const QString& name) {
    const int i = komponensindex(window, name);
    return i < 0 ? nullptr : window->findChildren<QObject*>().at(i);
}

} // namespace kozos
