/*
 * Maps a path to an existing file whose name differs only in case, so a table and its index file
 * are found in whatever case they were saved, and derives sibling paths from a table's path.
 */
#include "files.h"

#include <QDir>
#include <QFileInfo>

namespace dbf {

QString resolveCase(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.dir();
    const QString wanted = info.fileName();
    // Only the last component is matched, and the first entry that equals it ignoring case wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return path;
}

bool existsNoCase(const QString& path) {
    return QFileInfo::exists(resolveCase(path));
}

QString siblingWithSuffix(const QString& path, const QString& suffix) {
    const QFileInfo info(path);
    // A new sibling follows the case of the table's own extension ("LAP.DBF" -> "LAP.MDX").
    const QString ext = info.suffix();
    const bool upper = !ext.isEmpty() && ext == ext.toUpper() && ext != ext.toLower();
    return resolveCase(info.dir().filePath(info.completeBaseName() + (upper ? suffix.toUpper() : suffix)));
}

} // namespace dbf
