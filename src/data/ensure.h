#pragma once

#include <QString>

namespace sql {
class Database;
}

// Start-up routines that make sure each owned table exists with its current layout and its index tags,
// upgrade older layouts without losing rows, and run the clean-ups. Each shows its own message through
// the message seam and answers false when the start-up must stop; engine errors while creating a table
// are thrown to the caller.
namespace ensure {

bool Crtzaras(sql::Database& db);
bool Crtapol(sql::Database& db);
bool Crtorvos(sql::Database& db);
bool Crtbeteg(sql::Database& db);
bool Crtmaradv(sql::Database& db);
bool Crtelrend(sql::Database& db);
bool Crtlapuj(sql::Database& db);
bool Crtlapb(sql::Database& db);

// The owned tables after ZARAS, in start-up order (APOL, ORVOS, BETEG, MARADV, ELREND, LAP, LAPB);
// stops at the first that fails.
bool ownedTables(sql::Database& db);

// Finishes or undoes every table swap of an upgrade that a crash interrupted (see tableswap::recover),
// before anything opens the tables of `directory`. Throws dbf::Error when a file cannot be moved.
void recoverUpgrades(const QString& directory);

// Gives a table its catalogue tags when its .mdx is missing: drops the tag definitions, zeroes the
// header's index bytes, adds the tags in order and makes the active tag current. True when it did so.
bool tagsIfMissing(sql::Database& db, const QString& table, bool reindex = false);

} // namespace ensure
