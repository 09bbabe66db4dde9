/*
 * Gathers the figures of the monthly dispatch summary from the sheet tables. adatok fills one
 * Adatok with the provider header, the count of the period's own dispatched sheets and the close
 * date, then walks the grouped visit rows of every sheet dispatched in the period. Each row goes
 * either to the corrected, cancelled or late counters, or to an activity code through tevekenyseg
 * and a billing class through osztalyKod. The class list comes from classes, so osztaly and the
 * class loop see only the codes of the layout the period chooses.
 */
#include "havil.h"

#include "megye.h"
#include "reports/band/format.h"
#include "sql/database.h"
#include "szerzodes.h"

#include <cmath>
#include <stdexcept>

namespace havil {

namespace {

// Before 2009.01 the continued orders of the other care types have their own classes 241 and 242;
// from then on osztalyKod files them under 141 and 142.
std::vector<Osztaly> classes(bool regi) {
    std::vector<Osztaly> out = {{QStringLiteral("121"), 1.0}, {QStringLiteral("122"), 0.9},
                                {QStringLiteral("123"), 0.8}, {QStringLiteral("221"), 0.9},
                                {QStringLiteral("222"), 0.7}, {QStringLiteral("223"), 0.5},
                                {QStringLiteral("141"), 0.9}, {QStringLiteral("142"), 0.8}};
    if (regi) {
        out.push_back({QStringLiteral("241"), 0.8});
        out.push_back({QStringLiteral("242"), 0.7});
    }
    return out;
}

double number(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

const Osztaly& Adatok::osztaly(const QString& kod) const {
    for (const Osztaly& o : osztalyok)
        if (o.kod == kod)
            return o;
    throw std::out_of_range("no class " + kod.toStdString());
}

int tevekenyseg(const QString& tevkod) {
    const QString code = tevkod.trimmed();
    // A code beginning with 3, 8 or 9 counts under that digit whatever follows, so " 35" gives 3
    // after trimming and "81" gives 8.
    for (const QChar first : {u'3', u'8', u'9'})
        if (code.startsWith(first))
            return first.digitValue();
    static const QStringList whole = {QStringLiteral("1"),  QStringLiteral("2"), QStringLiteral("4"),
                                      QStringLiteral("5"),  QStringLiteral("6"), QStringLiteral("7"),
                                      QStringLiteral("10"), QStringLiteral("11")};
    // Any other code must match whole: "10" gives 10, while "12" or "1a" give 0, which adatok
    // treats as not counted.
    return whole.contains(code) ? code.toInt() : 0;
}

QString osztalyKod(double elszam, double elltip, double onkep, bool regi) {
    if (elszam < 1)
        return {};
    const bool first = elszam == 1;
    // Nursing takes first digit 1 for a first order and 2 for any later one: elszam 3, elltip 2,
    // onkep 2 gives "222".
    if (elltip == 2 && (onkep == 1 || onkep == 2 || onkep == 3))
        return QStringLiteral("%1%2%3").arg(first ? 1 : 2).arg(2).arg(int(onkep));
    // Other care types keep first digit 1 for continued orders unless regi: elszam 2, elltip 5,
    // onkep 1 gives "141", or "241" before 2009.01.
    if (elltip > 2 && (onkep == 1 || onkep == 2))
        return QStringLiteral("%1%2%3").arg(first || !regi ? 1 : 2).arg(4).arg(int(onkep));
    return {};
}

Adatok adatok(sql::Database& db, const QString& idoszak, int alapert) {
    Adatok a;
    a.idoszak = idoszak;
    a.regi = idoszak < QLatin1String("2009.01");
    a.alapert = alapert;
    a.osztalyok = classes(a.regi);

    {
        // The same parameter binds both columns, so only sheets of this period that were also
        // dispatched in it are counted.
        sql::Query q(db, QStringLiteral("select count(intkod) from lap where idoszak=?1 and elkuldve=?1"));
        q.bind(1, idoszak);
        if (q.next())
            a.lapszam = q.value(0).toLongLong();
    }
    {
        sql::Query q(db, QStringLiteral("select zaras from zaras where idoszak=?1 and zaras is not null limit 1"));
        q.bind(1, idoszak);
        if (q.next())
            a.zdatum = band::format::text(q.value(0));
    }
    {
        // One provider row; each part of its address may be empty.
        sql::Query q(db, QStringLiteral("select megye, intkod, inte, "
                                        "ifnull(irszam,'')||' '||ifnull(hely,'')||', '||ifnull(utca,'') as szcim "
                                        "from part limit 1"));
        if (q.next()) {
            a.megye = band::format::text(q.value(0));
            a.mnev = megye::nev(q.value(0));
            a.intkod = band::format::text(q.value(1));
            a.inte = band::format::text(q.value(2));
            a.szcim = band::format::text(q.value(3));
        }
        if (const auto contract = szerzodes::idoszake(db, idoszak))
            a.szszam = band::format::text(contract->szszam);
    }

    // Sheets dispatched in this period, whichever period they belong to. Unlike =, "is" also
    // matches two null resz values. Visits of the same sheet, class and activity are summed.
    sql::Query q(db, QStringLiteral("select a.intkod, a.elszam, a.tpotl, b.tevkod, b.elltip, b.onkep, "
                                    "sum(b.vizitdb) as vizit, a.modtipus from lap a, lapb b "
                                    "where a.sorsz=b.sorsz and a.resz is b.resz and a.idoszak=b.idoszak "
                                    "and a.elkuldve=?1 "
                                    "group by a.intkod, a.elszam, b.tevkod, b.elltip, b.onkep, a.modtipus, a.tpotl"));
    q.bind(1, idoszak);
    while (q.next()) {
        a.vanSor = true;
        const qint64 vizit = std::llround(number(q.value(QStringLiteral("vizit"))));
        const QString modtipus = band::format::text(q.value(QStringLiteral("modtipus"))).trimmed();
        // A sheet with a change type counts only in its counter; the continue keeps it out of the
        // activity codes and the classes.
        if (!modtipus.isEmpty()) {
            // Changed sheets count apart; a closing ("L") counts nowhere.
            if (modtipus == QLatin1String("K"))
                a.kviz += vizit;
            else if (modtipus == QLatin1String("P"))
                a.pviz += vizit;
            else if (modtipus == QLatin1String("S"))
                a.sviz -= vizit;
            continue;
        }
        // The activity is counted before the class checks, so a row without a class still shows
        // under its activity; code n goes to tv[n - 1].
        if (const int code = tevekenyseg(band::format::text(q.value(QStringLiteral("tevkod")))))
            a.tv[size_t(code - 1)] += vizit;

        const QVariant elszam = q.value(QStringLiteral("elszam"));
        const QVariant elltip = q.value(QStringLiteral("elltip"));
        const QVariant onkep = q.value(QStringLiteral("onkep"));
        if (elszam.isNull() || elltip.isNull() || onkep.isNull())
            continue;
        const QString kod = osztalyKod(elszam.toDouble(), elltip.toDouble(), onkep.toDouble(), a.regi);
        const QString tpotl = band::format::text(q.value(QStringLiteral("tpotl")));
        for (Osztaly& o : a.osztalyok) {
            if (o.kod != kod)
                continue;
            if (tpotl == QLatin1String("I"))
                o.vizt += vizit;
            else if (tpotl == QLatin1String("N"))
                o.viz += vizit;
        }
    }

    // With class 122 (0.9), alapert 5000, viz 10 and vizt 4, mvft gains 14 x 5000 x 0.9 = 63000
    // and mtft 4 x 5000 x 0.9 x 0.1 = 1800, together the 64800 that Osztaly::ft gives.
    for (const Osztaly& o : a.osztalyok) {
        a.mvft += (o.viz + o.vizt) * double(alapert) * o.szorzo;
        a.mtft += o.vizt * double(alapert) * o.szorzo * 0.1;
        a.oviz += o.viz + o.vizt;
    }
    return a;
}

} // namespace havil
