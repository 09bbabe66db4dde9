#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace catalogue {
struct TableDef;
}
namespace sql {
class Database;
}

// Tables of the Data directory that cannot be trusted: a header that disagrees with itself or with the
// file (the engine opens such a table read only), a file the engine cannot open at all, or a table of
// another layout. Nothing at start-up writes to them; the clerk is told once which they are and what to do.
namespace damaged {

struct Finding {
    QString fileName; // as it lies in the Data directory
    QString reason;   // Hungarian
};

// The fields a table must have to be the catalogue's table: an owned table every field of its current
// layout but those its older layouts lacked (the start-up upgrade adds them), the fund's tables the
// fields the program's tags, lookups and checks rely on.
QStringList requiredFields(const catalogue::TableDef& def);

// Why the open table `def` cannot be trusted (read only, or fields of another layout: then it is made
// read only); empty when it can.
QString problem(sql::Database& db, const catalogue::TableDef& def);

// True when the catalogue table `name` has a file in the Data directory that is damaged (see `problem`)
// or cannot be opened: the start-up and the index rebuild leave it alone.
bool isDamaged(sql::Database& db, const QString& name);

// The catalogue tables that are damaged (see `isDamaged`); cheap while they are open.
QStringList names(sql::Database& db);

// Opens every table of the catalogue whose file is in the Data directory (not SYS, which the login
// checks) and lists the damaged ones, in catalogue order.
std::vector<Finding> survey(sql::Database& db);

// Makes the catalogue tables among `fileNames` ("Lap.dbf"; other files are passed over) read only for the
// run with `reason`, so that the start-up and the clerk's work leave them alone.
void refuse(sql::Database& db, const QStringList& fileNames, const QString& reason);

// Checks every open catalogue table's file against what this program last wrote (dbf::Table::checkFile):
// one another program changed or replaced becomes read only, and the engine's change observer is told.
void checkOpenTables(sql::Database& db);

// The one message of the start-up naming every damaged table, what is wrong with it and what to do.
QString message(const std::vector<Finding>& findings);

// Removes "X.dbf.tmp" and "X.mdx.tmp" files a pack or an index write cut short left beside the
// catalogue's tables (counted and flushed); run after dbf::recoverJournal, which takes the whole ones.
void removeLeftovers(const QString& directory);

} // namespace damaged
