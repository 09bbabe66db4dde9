#pragma once

#include "sheetlogic/lapadat.h"
#include "sheetregister/lapkulcs.h"

#include <QString>
#include <optional>

namespace sql {
class Database;
}

// Loading a recorded sheet (its LAP row, ELREND row and LAPB day rows, with the names looked up in
// BETEG, BNOTORZS and ORVOS) into the entry form's value.
namespace betoltes {

enum class Cel {
    Megtekint, // view: read-only, the sheet as stored
    Modosit,   // modify: the save replaces the sheet
    // The start of a following partial invoice of the current period from a first partial invoice: its
    // patient, diagnoses, doctors and order, but no visits; serial letter and earlier visits are the
    // caller's.
    Kovetkezo,
};

// The sheet `key` for `cel` while `id` is the current period. Nothing when the sheet is gone, or (after
// "Hibás a teljes lap, nincs elrendelés adat!") for the view of a sheet before 2005.02 without its order
// row. Missing master data leave their controls empty. Throws sql::Error or dbf::Error when the engine
// fails.
std::optional<lapadat::Lap> betolt(sql::Database& db, const LapKulcs& key, Cel cel, const QString& id);

// The patient-state item (0..2) of an ONKEP value; -1 for none.
int allapotElem(const QVariant& onkep);

} // namespace betoltes
