#pragma once

#include "lapadat.h"

#include <QString>
#include <optional>
#include <vector>

namespace sql {
class Database;
}

// Nurses' monthly visit capacity: the frame that follows from the weekly hours of the staff list, and the
// per-nurse count of a period's visits that the sheet check holds against it.
namespace kapacitas {

// Half away from zero to `decimals` places (the one rounding rule of stored frames and shown figures).
double kerekit(double value, int decimals);

struct Keret {
    double akeret = 0;   // nursing visits of the month, two decimals
    double ikeret = 0;   // special-care visits of the month, two decimals
    long long keret = 0; // all visits of the month, whole
};

// The frame of a month of `period` ("YYYY.MM") for weekly nursing and special-care hours; the visits of a
// full-time (40-hour) week are 110 and 88 up to 2011.12, 132 up to 2021.03 and 176 from then on.
Keret keret(const QString& period, double szakapo, double szakiro);

// One nurse of the count.
struct Sor {
    QString taj; // nine digits
    QString nev;
    double aora = 0;
    double iora = 0;
    std::optional<Keret> keret; // none: no staff row for the period (counts as below any visit count)
    long long vizitdb = 0;

    bool tullepve() const { return !keret || vizitdb > keret->keret; }
};

struct Tabla {
    std::vector<Sor> sorok;
    Sor* keres(const QString& taj);
};

// The count for the sheet in `lap`: each nurse's visits in the sheet's period on the other sheets (a
// recorded sheet's own stored visits left out) and the frame of every staff member whose contract covers
// a day of the period. On a failing query shows "Hiba a lefutásban!" and answers nothing.
std::optional<Tabla> kapacnez(sql::Database& db, const lapadat::Lap& lap);

} // namespace kapacitas
