#pragma once

#include <QString>
#include <QVariant>

namespace dbf {
class RecordView;
class Table;
} // namespace dbf
namespace sql {
class Database;
}

// The table objects the main window holds for the whole run, with the settings the catalogue gives
// them (filter text, case-insensitive filtering, lookup fields).
namespace tableset {

// Opens the catalogue table `name` (if not open yet) and applies its settings.
dbf::Table& open(sql::Database& db, const QString& name);

// Opens every table of the catalogue except SYS, so that no other program can take one of them during
// the run. A damaged file the engine cannot open is skipped (see damaged.h); throws dbf::Error when
// another table cannot be opened.
void openAll(sql::Database& db);

// The value of the lookup field `field` ("bnev") of `table` for its current row; null when no row
// matches or the row's key is empty. Throws std::out_of_range for an unknown lookup field.
QVariant lookup(sql::Database& db, const QString& table, const QString& field);
// The same for a given row of `table` (a grid's row, not the cursor's).
QVariant lookup(sql::Database& db, const QString& table, const QString& field, const dbf::RecordView& row);

} // namespace tableset
