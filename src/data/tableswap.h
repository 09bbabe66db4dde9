#pragma once

#include "dbf/field.h"

#include <QString>
#include <string>
#include <vector>

namespace dbf {
class Table;
}

// Whole-file replacement of an owned table during a structure upgrade. The new file is written and
// flushed beside the table ("Lap_new.dbf") and renamed over it in one step, so a crash at any point
// leaves either the old table or the new one, never neither.
namespace tableswap {

// The bytes of a new level 4 table file with `fields`, holding the rows `recnos` of `old` in that order.
// Each field takes the bytes of the old field of the same name when type, width and decimals agree (so
// a value the codecs would refuse, such as an impossible date, is carried over unchanged); otherwise the
// value is converted; a field the old table lacks is blank. Throws dbf::Error when a value does not fit.
std::string upgradedFile(const dbf::Table& old, const std::vector<uint32_t>& recnos,
                         const std::vector<dbf::FieldDef>& fields);

// "Lap.dbf" -> "Lap_new.dbf" / "Lap_old.dbf" in the same directory.
QString newPath(const QString& tablePath);
QString oldPath(const QString& tablePath);

// Writes `bytes` to the new file, flushes it, removes the table's .mdx and renames the new file over the
// table. The table must be closed. Throws dbf::Error; the table stays whole on every failure.
void replace(const QString& tablePath, const std::string& bytes);

// Finishes or undoes swaps that a crash interrupted, for the table at `tablePath` (which need not exist):
// - "X_new.dbf" beside an existing "X.dbf" is an unfinished write: it is removed;
// - no "X.dbf" but "X_old.dbf" (older versions renamed the table away first): "X_old.dbf" is restored;
// - no "X.dbf" and no "X_old.dbf" but "X_new.dbf": the new file was complete before the table went, so
//   it takes the table's place;
// - "X_old.dbf" holding rows beside an "X.dbf" with none (older versions then created an empty table):
//   "X_old.dbf" is restored over it.
// Any other "X_old.dbf" is left where it is. Returns true when a file was renamed or removed; throws
// dbf::Error when a file cannot be read or moved.
bool recover(const QString& tablePath);

} // namespace tableswap
