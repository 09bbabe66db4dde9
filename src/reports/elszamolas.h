#pragma once

#include "reports/band/report.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace sql {
class Database;
}

// The monthly accounting report (Telszam): every accounted group of visits of the period's sheets with
// the amount it earns at the base fee the fund reported for the period.
namespace elszamolas {

// One row of elszl: a sheet's accounted visits of one care type and self-care ability.
struct Sor {
    QString intkod;
    QString sorsz;
    QString resz;
    QString taj;
    QString nev;
    QString idoszak;
    QString tpotl;
    int elszam = 0;
    double alapdij = 0; // ALAPDIJ of the period's ZARAS row
    int elltip = 0;
    int onkep = 0;
    qint64 vizit = 0;
};

// The accounted visits (ELIDO set) of the period's sheets whose patient is in BETEG, grouped by sheet,
// care type and ability, in the order of that grouping. Engine and SQL failures are thrown.
std::vector<Sor> elszl(sql::Database& db, const QString& period);

// Whether the rows can be printed: the first one carries a base fee that is neither empty nor 0.
bool vanElszamolas(const std::vector<Sor>& rows);

// The fee factor of a row by its own period, order, care type and ability. Continued orders of the
// other care types keep the first-order factors from 2009.01 on, also after 2021.04; a row outside the
// five weighting classes weighs 0.
double szorzo(const QString& idoszak, int elszam, int elltip, int onkep);

// What a row prints and earns.
struct Tetel {
    QString lapsz;    // sorsz followed by resz
    QString tp;       // "+10%", or empty for TPOTL "N"
    double eszor = 0; // factor
    double ift = 0;   // vizit x alapdij x factor x (1.1 with supplement)
    QString szorzo;   // eszor as "%3.1n"
    QString elszft;   // ift as "%8.1n   Ft"
};
Tetel tetel(const Sor& row);

// The printed report; `inte` names the provider, `version` is "v " with the program's version.
band::Report report(const std::vector<Sor>& rows, const QString& period, const QString& inte, const QString& version);

} // namespace elszamolas
