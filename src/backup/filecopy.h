#pragma once

#include <QString>

namespace backup {

// Copies a file and flushes the copy to the disk; an existing target is replaced. The writes go through
// the engine's counted write layer. Throws dbf::Error (Hungarian text); a failed copy is removed.
void copyFile(const QString& from, const QString& to);

// Copies to a new file beside `to` and renames it over `to` once complete, so that `to` is never half
// written. Throws dbf::Error.
void copyFileOver(const QString& from, const QString& to);

} // namespace backup
