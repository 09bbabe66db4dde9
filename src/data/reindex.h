#pragma once

#include <QStringList>

#include <functional>

struct Context;
namespace sql {
class Database;
}

// The full index rebuild: close every table, delete every index file, build the tags again from the
// rows, reopen everything and rewrite the provider line.
namespace reindex {

void mindzar(sql::Database& db);
// Deletes the index files of the catalogue's tables but those of `keep` (tables found damaged before they
// were closed: they keep every byte until a restore mends them).
void indtorol(sql::Database& db, const QStringList& keep = {});
void mindnyit(sql::Database& db);
// Tags every table whose index file is missing, then opens all and runs finkodtolt. Engine errors are
// thrown to the caller; the tables rebuilt before a failing one keep their new tags. `progress(done,
// total)` follows the tables.
bool indexel(sql::Database& db, Context& ctx, const std::function<void(int, int)>& progress = {});
// The menu command: all three steps.
bool Indexels(sql::Database& db, Context& ctx);

} // namespace reindex
