#pragma once

#include "sheetregister/lapkulcs.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace sql {
class Database;
}

// Rows of one sheet in the sheet tables, found by the whole key wherever they lie in the file.
namespace lapiras {

// Record numbers of the live rows of `table` ("lap", "elrend", "lapb") with the sheet's key.
std::vector<uint32_t> sorok(sql::Database& db, const char* table, const LapKulcs& key);

// The sheet's other partial invoices after it in its year (same SORSZ, a later RESZ).
bool vanKesobbiResz(sql::Database& db, const LapKulcs& key);

} // namespace lapiras
