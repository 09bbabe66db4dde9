#pragma once

#include "kilepes.h"
#include "lapadat.h"

#include <QString>

struct Context;

// Page 3 of the entry form: the day rows. Rows are addressed by day number 1..tnap; their controls are
// "ellt", "tevk", "aptaj" followed by the day.
namespace oldal3 {

// The visits of the sheet plus those accounted before stay within the ordered visits and 14.
bool vizitell(int count, int ordered, int accounted);

// A main activity code that cannot stand alone: not starting with a digit, or "3", "8", "9" without
// their letter.
bool fotevell(const QString& code);

// No other sheet of the patient has a visit on `date` ("YYYY.MM.DD"); a recorded sheet does not count
// its own stored visits. A failing query shows "Hiba a lefutásban!" and does not pass.
bool atfedell(Context& ctx, const lapadat::Lap& lap, const QString& date);

// Leaving any care-type field: checks every row; a visit before the start of care loses its care type.
Kilepes elltExit(lapadat::Lap& lap);

// Leaving the main activity of `day`.
Kilepes tevkExit(Context& ctx, const lapadat::Lap& lap, int day);

struct ApolKilepes {
    Kilepes kilepes;
    bool masol = false; // the left row is a whole visit: its nurse TAJ goes to the clipboard
};
// Leaving the nurse field of `day`: checks every row up to the first failure and counts the visits
// into vszam.
ApolKilepes aptajExit(Context& ctx, lapadat::Lap& lap, int day);

// The whole-grid check of the save: every rule on every row, each message as found, the nurses'
// capacity (a warning only), and vizitdb set to the visits counted.
bool napokell(Context& ctx, lapadat::Lap& lap);

} // namespace oldal3
