#pragma once

#include <cstdint>

class QWidget;
struct Context;
struct LapKulcs;

// The recording mode's commands on a recorded sheet (view, modify, delete or storno, conversion,
// closing) and the partial-invoice windows. Each works from the sheets window `lapok`; those on one sheet take the LAP
// row `recno` (the grid's current row). Each returns true when it changed the tables, so that the sheets window reloads
// its grid and its figures.
namespace lapmuvelet {

bool Mdosts1Click(Context& ctx, QWidget* lapok, uint32_t recno);     // modify in the entry form
bool Megtekints1Click(Context& ctx, QWidget* lapok, uint32_t recno); // view in the entry form, read-only
bool Trls1Click(Context& ctx, QWidget* lapok, uint32_t recno);       // delete or storno
bool talakt1Click(Context& ctx, QWidget* lapok, uint32_t recno);     // full invoice <-> first partial invoice
bool Lezrs1Click(Context& ctx, QWidget* lapok, uint32_t recno);      // the closing date, window Tleido
// The next partial invoice, window Treszlap; the saved sheet's key goes to `mentett` when given.
bool Kvetkezrszszmla1Click(Context& ctx, QWidget* lapok, LapKulcs* mentett = nullptr);
bool Rszszmlafelolds1Click(Context& ctx, QWidget* lapok); // release a first partial invoice, Tjavit

} // namespace lapmuvelet
