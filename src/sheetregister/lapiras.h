#pragma once

#include "sheetregister/lapkulcs.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace dbf {
class Table;
}
namespace sql {
class Database;
}

// Rows of one sheet in the sheet tables, found by the whole key wherever they lie in the file.
namespace lapiras {

// Record numbers of the live rows of `table` ("lap", "elrend", "lapb") with the sheet's key.
std::vector<uint32_t> sorok(sql::Database& db, const char* table, const LapKulcs& key);

// The sheet's other partial invoices after it in its year (same SORSZ, a later RESZ).
bool vanKesobbiResz(sql::Database& db, const LapKulcs& key);

// Writes to one table kept together and written at once when done() is called; left early by an
// exception, the table's writes are still ended so that its transaction can roll it back.
class Kotegben {
public:
    explicit Kotegben(dbf::Table& table);
    ~Kotegben();
    Kotegben(const Kotegben&) = delete;
    Kotegben& operator=(const Kotegben&) = delete;
    void done(); // throws dbf::Error when the table cannot be written

private:
    dbf::Table& m_table;
    bool m_open = true;
};

} // namespace lapiras
