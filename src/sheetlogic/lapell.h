#pragma once

#include "lapadat.h"

struct Context;

namespace lapell {

// The whole-sheet check of the save. Phase 1: every required field filled, else one box listing the
// blank ones and nothing more. Phase 2: every rule of the three pages runs and shows its messages as
// found; the whole-grid check last, which counts vizitdb. May change m_elszam (after the closed-episode
// question) and m_engdat (cleared when there is no permission number).
bool lapell(Context& ctx, lapadat::Lap& lap);

// Phase 1 alone: the list of blank required fields, empty when all are filled.
QString kotelezoHianyzik(const lapadat::Lap& lap);

} // namespace lapell
