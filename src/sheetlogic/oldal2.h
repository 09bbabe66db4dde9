#pragma once

#include "kilepes.h"
#include "lapadat.h"

#include <QString>

struct Context;

// Page 2 of the entry form: order and care data. The checks answer pass or fail and show their own
// messages; the whole-sheet check runs them again. Queries on earlier sheets bind every value and join
// the sheet tables on the full key.
namespace oldal2 {

// Start of care: not before the order, and (full and first partial invoices outside January) not inside
// the visit span of another recent sheet of the patient.
bool szakvetell(Context& ctx, const lapadat::Lap& lap);

enum class Vizit { Rendelt, Elszamolt }; // kind "R" ordered visits, "T" visits accounted so far
bool vizszamell(const QString& text, Vizit kind);

// Number of the continuous order against the patient's latest earlier sheet. `mezobol` is the field
// exit's mark: a refused number is then corrected to the expected one.
bool elrendell(Context& ctx, lapadat::Lap& lap, bool mezobol);

bool lezarell1(const QString& mlezd, const QString& mszakv, const QString& midosz);

// From the fifth continuous order on: a permission number is needed once the patient's earlier sheets
// since the last closing hold more than 56 visits.
bool engszamell(Context& ctx, const lapadat::Lap& lap);

// Permission number and date together; a date without a number is cleared with a warning.
bool engdatell(Context& ctx, lapadat::Lap& lap);

// `jel` 9 when some visit row is special care.
bool onkepell(int item, int jel);

// --- field exits
Kilepes m_elrendExit(Context& ctx, const lapadat::Lap& lap);
Kilepes m_szakvetExit(Context& ctx, const lapadat::Lap& lap);
Kilepes m_elvizExit(const lapadat::Lap& lap);
Kilepes m_gyakExit(const lapadat::Lap& lap);
Kilepes m_elszamExit(Context& ctx, lapadat::Lap& lap);
Kilepes m_elszvizExit(const lapadat::Lap& lap);
Kilepes m_lezdatExit(const lapadat::Lap& lap);
Kilepes m_engszamExit(Context& ctx, const lapadat::Lap& lap);
Kilepes m_engdatExit(Context& ctx, lapadat::Lap& lap);
Kilepes EtevExit(const lapadat::Lap& lap);
Kilepes CB2Exit(const lapadat::Lap& lap);

// True when the earlier-sheet queries apply: a full or first partial invoice outside January.
bool elozoLapok(const lapadat::Lap& lap);

} // namespace oldal2
