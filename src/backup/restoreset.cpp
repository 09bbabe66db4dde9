/*
 * Replaces a set of tables in the Data directory so that a crash leaves either the whole old set
 * or the whole new one. replace copies the new tables into the staging folder's "new" subfolder
 * and writes a journal marked forward. It then moves each existing table and its .mdx index into
 * "old" and the new table into place, and deletes the journal as the commit. On failure it
 * rewrites the journal as back and undoes the moves. recover, which replace also calls first,
 * follows any journal it finds forward or back and then deletes the staging folder.
 */
#include "restoreset.h"

#include "filecopy.h"

#include "dbf/durable.h"
#include "dbf/error.h"
#include "dbf/files.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace restoreset {

namespace {

namespace durable = dbf::durable;

const QString kJournal = QStringLiteral("journal");
const QString kNew = QStringLiteral("new");
const QString kOld = QStringLiteral("old");

enum class Direction { Forward, Back };

struct Entry {
    QString fileName;
    // hadTable decides what rolling back does when "old" has no copy of the table: the table is
    // removed only when it did not exist before.
    bool hadTable = false; // the Data directory had this table before
};

struct Journal {
    Direction direction = Direction::Forward;
    std::vector<Entry> entries;
};

QString staging(const QString& dataDir) {
    return QDir(dataDir).filePath(QLatin1String(kStagingDir));
}

QString in(const QString& dir, const QString& sub, const QString& name = {}) {
    const QString path = QDir(dir).filePath(sub);
    return name.isEmpty() ? path : QDir(path).filePath(name);
}

// The journal is written whole under another name and renamed into place: it is there complete or not.
void writeJournal(const QString& root, const Journal& j) {
    // One line with the direction, then one line per table: the encoded name, a tab, and 1 or 0
    // for hadTable.
    QByteArray text = j.direction == Direction::Forward ? "forward\n" : "back\n";
    for (const Entry& e : j.entries)
        text += QFile::encodeName(e.fileName) + (e.hadTable ? "\t1\n" : "\t0\n");
    const QString path = in(root, kJournal);
    durable::writeFile(path + QStringLiteral(".uj"), text.constData(), size_t(text.size()));
    durable::renameOver(path + QStringLiteral(".uj"), path);
}

std::optional<Journal> readJournal(const QString& root) {
    QFile file(in(root, kJournal));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    Journal j;
    // Any first line other than "back", including a missing one, reads as forward.
    j.direction = lines.value(0) == "back" ? Direction::Back : Direction::Forward;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        // Lines that do not split into a name and a flag are skipped, among them the empty line
        // after the last newline.
        if (parts.size() == 2 && !parts[0].isEmpty())
            j.entries.push_back({QFile::decodeName(parts[0]), parts[1] == "1"});
    }
    return j;
}

QString indexOf(const QString& tablePath) {
    return dbf::siblingWithSuffix(tablePath, QStringLiteral(".mdx"));
}

// Index files moved aside carry their own spelling; they go back under it.
void restoreIndexes(const QString& dataDir, const QString& root) {
    const QDir old(in(root, kOld));
    // Both spellings of the extension are listed so that an index moved aside under either one is
    // found.
    for (const QString& name : old.entryList({QStringLiteral("*.mdx"), QStringLiteral("*.MDX")}, QDir::Files))
        durable::renameOver(old.filePath(name), QDir(dataDir).filePath(name));
}

// Can follow a partial commit. A table already moved in has no file left in "new" and is left
// alone, while removing its index again does nothing further.
void rollForward(const QString& dataDir, const QString& root, const Journal& j) {
    for (const Entry& e : j.entries) {
        const QString table = QDir(dataDir).filePath(e.fileName);
        // The old index must not stay beside the new table; the tags are built again after the set.
        durable::remove(indexOf(table));
        const QString fresh = in(root, kNew, e.fileName);
        if (QFileInfo(fresh).isFile())
            durable::renameOver(fresh, table);
    }
}

// A table with a copy in "old" gets it back. One that did not exist before is removed. One that
// existed but has no copy in "old" was never moved aside and stays.
void rollBack(const QString& dataDir, const QString& root, const Journal& j) {
    for (const Entry& e : j.entries) {
        const QString table = QDir(dataDir).filePath(e.fileName);
        const QString old = in(root, kOld, e.fileName);
        if (QFileInfo(old).isFile())
            durable::renameOver(old, table);
        else if (!e.hadTable)
            durable::remove(table);
    }
    // Indexes return after the tables, under the names they had when moved aside.
    restoreIndexes(dataDir, root);
}

void removeStaging(const QString& root) {
    // The journal goes before the folder, so a crash during the deletion leaves a folder without a
    // journal, which recover only deletes.
    durable::remove(in(root, kJournal));
    if (!QDir(root).removeRecursively())
        throw dbf::Error(QStringLiteral("Nem törölhető a(z) %1 könyvtár").arg(root));
    // Syncing the parent makes the folder's removal reach the disk.
    durable::syncDirectory(QFileInfo(root).absolutePath());
}

void makeDir(const QString& path) {
    if (!QDir().mkpath(path))
        throw dbf::Error(QStringLiteral("Nem hozható létre a(z) %1 könyvtár").arg(path));
}

} // namespace

void replace(const QString& dataDir, const std::vector<Item>& items, const std::function<void(int, int)>& progress) {
    const QString root = staging(dataDir);
    recover(dataDir); // leftovers of an earlier run go first
    makeDir(in(root, kNew));
    Journal j;
    try {
        int done = 0;
        for (const Item& item : items) {
            backup::copyFile(item.source, in(root, kNew, item.fileName));
            // hadTable is judged before anything is moved, from the Data directory as it stands.
            j.entries.push_back({item.fileName, QFileInfo(QDir(dataDir).filePath(item.fileName)).isFile()});
            if (progress)
                progress(++done, int(items.size()));
        }
        // The new files, the "old" folder and the staging root are synced before the journal
        // exists, so a journal on disk refers only to complete copies.
        durable::syncDirectory(in(root, kNew));
        makeDir(in(root, kOld));
        durable::syncDirectory(root);
    } catch (...) {
        // No journal has been written yet, so removing the folder leaves the Data directory
        // untouched.
        QDir(root).removeRecursively();
        throw;
    }
    // From here on the new set is complete on the disk: a crash finishes it.
    try {
        writeJournal(root, j);
    } catch (...) {
        QDir(root).removeRecursively();
        throw;
    }
    try {
        for (const Entry& e : j.entries) {
            const QString table = QDir(dataDir).filePath(e.fileName);
            const QString index = indexOf(table);
            // Order per table: index aside, old table aside, new table in. After a crash at any of
            // these steps, the forward journal lets rollForward finish the set.
            if (QFileInfo(index).isFile())
                durable::renameOver(index, in(root, kOld, QFileInfo(index).fileName()));
            if (e.hadTable)
                durable::renameOver(table, in(root, kOld, e.fileName));
            durable::renameOver(in(root, kNew, e.fileName), table);
        }
        // The commit: without the journal the old files are only leftovers.
        durable::remove(in(root, kJournal));
    } catch (...) {
        qWarning() << "restoring the tables failed; putting the old ones back";
        try {
            // The journal is switched to back before any undo, so a crash during rollBack is
            // continued backwards by recover.
            j.direction = Direction::Back;
            writeJournal(root, j);
            rollBack(dataDir, root, j);
            removeStaging(root);
        } catch (...) {
            // Whatever the journal says now, recover() brings all tables to one side.
            try {
                recover(dataDir);
            } catch (...) {
            }
        }
        throw;
    }
    // The commit has already happened, so a folder that cannot be removed is only reported; the
    // next recover finds no journal and just deletes it.
    if (!QDir(root).removeRecursively())
        qWarning() << "leftovers of a restore stay in" << root;
}

// Returns false only when there is no staging folder. With a folder but no readable journal, the
// folder is simply removed.
bool recover(const QString& dataDir) {
    const QString root = staging(dataDir);
    if (!QFileInfo(root).isDir())
        return false;
    if (const auto j = readJournal(root)) {
        qDebug() << (j->direction == Direction::Forward ? "finishing" : "undoing") << "an interrupted restore";
        if (j->direction == Direction::Forward)
            rollForward(dataDir, root, *j);
        else
            rollBack(dataDir, root, *j);
    }
    removeStaging(root);
    return true;
}

} // namespace restoreset
