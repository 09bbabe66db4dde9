#pragma once

#include <QString>
#include <QStringList>

// The table files a backup carries and a restore brings back, and the check a restore source must pass
// before anything in the Data directory changes.
namespace backup {

// The 15 table files in the order they are copied ("Szerz.dbf" ... "Elrend.dbf"); SYS is not among them.
const QStringList& tableFiles();

// The file `fileName` in `directory` matched without regard to case; empty when there is none.
QString findNoCase(const QString& directory, const QString& fileName);

// True when `path` reads as a whole dBase table with the fields the catalogue gives the table
// `fileName` (owned tables: exactly its layout; the fund's tables: the fields the program relies on).
bool readableTable(const QString& path, const QString& fileName);

// The name in capitals ("LAP.DBF") of the first of the 15 files that is missing from `directory` or not
// a readable table of its kind; empty when all 15 pass.
QString firstBadFile(const QString& directory);

} // namespace backup
