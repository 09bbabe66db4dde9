#pragma once

#include <QString>

namespace dbf {

// The existing file whose name matches the last component of `path` without regard to case ("Lap.dbf"
// finds "LAP.DBF"); `path` itself when it exists or nothing matches.
QString resolveCase(const QString& path);
bool existsNoCase(const QString& path);

// The path with its extension replaced (".mdx" beside ".dbf"), resolved without regard to case.
QString siblingWithSuffix(const QString& path, const QString& suffix);

} // namespace dbf
