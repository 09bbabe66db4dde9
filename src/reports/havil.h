#pragma once

#include "reports/band/report.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

namespace sql {
class Database;
}

// The monthly summary that goes with a dispatch to the county fund (Thavil before 2009.01, Thavil2 from
// then on): every sheet dispatched in the period, its visits per activity code and per billing class, the
// amounts by the report's own fixed multipliers, and the corrected, cancelled and late visits.
namespace havil {

// A billing class: order (1 first, 2 continued), care type (2 nursing, 4 the others), ability 1..3.
struct Osztaly {
    QString kod;     // "121", "222", "141", ...
    double szorzo;   // the fixed base fee multiplier printed beside the class
    qint64 viz = 0;  // visits of sheets without territorial supplement (TPOTL "N")
    qint64 vizt = 0; // visits of sheets with it (TPOTL "I")

    // Plain visits at the base fee times the multiplier, supplemented ones 10 % more.
    double ft(int alapert) const { return viz * alapert * szorzo + vizt * alapert * szorzo * 1.1; }
};

struct Adatok {
    QString idoszak;
    bool regi = false; // Thavil: before 2009.01, continued orders of the other care types apart
    int alapert = 0;

    bool vanSor = false; // a sheet was dispatched in the period
    qint64 lapszam = 0;  // the period's own sheets dispatched in the period
    QString zdatum;      // close date of the period, "" without a close record

    // The provider and the contract of the period.
    QString intkod, megye, mnev, szszam, inte, szcim;

    std::array<qint64, 11> tv{}; // visits per activity code 1..11
    std::vector<Osztaly> osztalyok;
    qint64 kviz = 0, sviz = 0, pviz = 0; // corrected, cancelled (negative) and late visits

    // Totals of the summary band.
    double mvft = 0; // visit fee (Ft)
    double mtft = 0; // territorial supplement (Ft)
    qint64 oviz = 0; // every classified visit
    double oeft() const { return (mvft + mtft) / 1000; }

    const Osztaly& osztaly(const QString& kod) const;
};

// The activity code a visit row counts under (1..11), 0 for a code not counted: codes 3, 8 and 9 by
// their first character, the others whole.
int tevekenyseg(const QString& tevkod);

// The class of a visit row ("121" ...), empty when it fits none; `regi` for the layout before 2009.01.
QString osztalyKod(double elszam, double elltip, double onkep, bool regi);

// Reads the period's figures. `alapert` is the period's base fee. Engine and SQL failures are thrown.
Adatok adatok(sql::Database& db, const QString& idoszak, int alapert);

// The printed summary; `elrsz` is the number of order sheets typed by the clerk, `version` the program's
// version text as the page header shows it ("v 4.11").
band::Report report(const Adatok& adatok, int elrsz, const QString& version);

} // namespace havil
