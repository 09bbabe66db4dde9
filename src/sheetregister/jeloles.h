#pragma once

#include <QString>
#include <cstdint>

namespace dbf {
class Table;
}

// Marking sheets for dispatch or printing in LAP.JELOLES ("*" marked, blank not).
namespace jeloles {

enum class Valasztas {
    EgyLap, // "E": the current sheet flips
    Honap,  // "A": the sheets of the current month
    Ev,     // "O": every sheet listed
};

// The bulk toggle shared by the month and the year marking: false = the next bulk marking marks, true = it
// clears. It lives for the run and is set off when the dispatch-marking mode opens.
bool tomegesTorol();
void tomegesAlaphelyzet();

// Marks as `valasztas` says in `lap` as it is filtered now (its cursor on the current sheet `recno` for
// EgyLap), in one transaction; the cursor and the filter are as they were afterwards. Throws dbf::Error
// when the table cannot be written (nothing is changed then).
void jelol(dbf::Table& lap, Valasztas valasztas, uint32_t recno, const QString& id, bool zarnez);

} // namespace jeloles
