#pragma once

#include "reports/band/report.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace sql {
class Database;
}

// The individual accounting form (Telszl): one page per sheet marked with "*" in LAP, with the sheet's
// header, its order, the provider, the contract of the sheet's own period, the patient and one grid
// line per day of the month. The texts are computed here; the layout only places them.
namespace elszl {

// The four labels of one day of the grid (qapdat, qellt, qtevk, qaptaj).
struct Nap {
    QString datum; // "YYYY.MM.DD" for every day of the sheet's month, empty beyond it
    QString ellt;  // care type of the day's visit row
    QString tevk;  // main activity code
    QString aptaj; // nurse's TAJ number
    bool operator==(const Nap&) const = default;
};

struct Lap {
    QString idoszak, sorsz, resz;
    bool ujAdatok = false;      // financing code, identifier type, payment category and citizenship (2016.01-)
    QString QRLabel4, QRLabel6; // provider code and contract number captions of the period

    QString intkod, megye, mnev, szszam, inte, szcim, finkod;
    QString nev, nem, bcim, szulh, szuli, taj, aztip, terkat, allamp, tp;
    QString bnoki, bno1n, apnap, elb, bnorov, bno5n, bnomell, bno4n, bnofo, bno3n, bnoell, bno6n;
    QString szakvet, lezdat, elvizdb, elszviz, elszam;
    QString orv1, orvoskod, orv2, jorvkod;
    QString apnev; // the nurses of the days in day order, each once, joined by ", "
    QString tevkodok, onk, onksz, szviz;
    std::array<Nap, 31> napok;
};

struct Nyomtatvany {
    std::vector<Lap> lapok;
    // Marked sheets that give no page ("2005.01 00013 A"): no day rows, no order row, a provider code
    // not in PART, or a period before the current sheet layout.
    QStringList kimaradt;
};

// The pages of the marked sheets in serial number order. Engine and SQL failures are thrown.
Nyomtatvany adatok(sql::Database& db);

// Captions of the provider code and contract number, which the fund renamed from 2017.01.
QString kodFelirat(const QString& idoszak);
QString szerzodesFelirat(const QString& idoszak);
// The self-care ability's text (1..3); empty for any other value.
QString allapot(const QString& onkep);

// The printed form; `version` is the program's version text as the page header shows it ("v 4.11").
band::Report report(const std::vector<Lap>& lapok, const QString& version);

} // namespace elszl
