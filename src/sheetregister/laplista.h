#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace sql {
class Database;
}

// The sheets window's three modes and what each of them lists and shows: the filter of LAP, the caption,
// the status and window texts and the controls visible. Periods are "YYYY.MM" texts and compare as texts.
namespace laplista {

enum class Mod {
    Rogzites,  // recording: the year's sheets, new, modify, delete, convert, close
    Kuldes,    // dispatch marking: the sheets to send
    Nyomtatas, // printing marking: the sheets to print
};

struct Szakasz {
    QString tol; // first period listed
    QString ig;  // last period listed
};

// The year of `id`: January to December, June to December in 1999 (no sheet is older than 1999.06).
Szakasz evAblak(const QString& id);
// The period four months before `id` (the dispatch may still carry corrections of those months).
QString negyHonappalKorabban(const QString& id);

// A filter of LAP in the engine's language with its values bound.
struct Szuro {
    QString szoveg;
    std::vector<QVariant> ertekek;
};

// The list of a mode for the current period `id`.
Szuro szuro(Mod mod, const QString& id);
// The sheets of the current month that the month marking walks; with a closed period also those sent in it.
Szuro honapSzuro(const QString& id, bool zarnez);

// "{megye} {intkod} {inte}" with the mode's suffix, from the provider row of PART.
QString felirat(sql::Database& db, Mod mod);
// The text of the main window's status panel 0 while the mode is open.
QString statusz(Mod mod);
// The window's hint in the mode.
QString ablakHint(Mod mod);

// Which of the window's optional controls the mode shows.
struct Lathatosag {
    bool tp = false;        // Ltp, STtp, Labeft: the territorial supplement
    bool maradvany = false; // L1, STm, L6: the remainder
    bool keret = false;     // the "maximum keret" heading
    bool kuld = false;      // the dispatch button
    bool nyomtat = false;   // the print button
    bool lapMenu = false;   // PMlap (recording commands) rather than PMKi (marking)
    bool evLapjai = false;  // the year marking of PMKi
};
Lathatosag lathatosag(Mod mod, const QString& id);

// The remainder of the period from MARADV in thousand forints ("%5.1n"); "0,0" when the period has none.
QString maradvany(sql::Database& db, const QString& id);

enum class Nyitas {
    Rendben,
    Tiltva, // a later period is already closed; the warning is shown
    Hiba,   // the marks could not be cleared; "Hiba a lefutásban!" is shown
};

// Before the dispatch-marking mode opens: refuses when the last close record (greatest IDOSZAK of ZARAS) is
// later than `id`, then clears every "*" mark of LAP (dispatch and print marks share JELOLES) in one
// transaction and sets the bulk-mark toggle off.
Nyitas kuldesElokeszit(sql::Database& db, const QString& id);

} // namespace laplista
