#pragma once

struct sqlite3;

namespace sql {

class Database;

// Registers the "dbf" virtual-table module: CREATE VIRTUAL TABLE x USING dbf(key) shows the table that
// Database::tableForSql(key) returns.
void registerDbfModule(sqlite3* db, Database* owner);

} // namespace sql
