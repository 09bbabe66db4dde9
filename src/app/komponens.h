#pragma once

#include <QString>

class QObject;

namespace kozos {

// Index of the window's component whose name equals `name` without regard to case, counted over all its
// descendants in creation order; -1 when there is none. Reaches numbered controls such as "apdat12".
int komponensindex(const QObject* window, const QString& name);

// The component itself, or nullptr.
QObject* komponens(const QObject* window, const QString& name);

} // namespace kozos
