/*
 * Computes, for one period, each nurse's visit total and hour-based frame. kapacnez sums the
 * visits per nurse TAJ from lapb, leaving out the sheet being modified. It then merges in the
 * staff in service during the month, adding rows for staff without visits and setting their names,
 * hours and frames. keret turns weekly hours into frames, and kerekit rounds with the engine's
 * decimal rule. The queries run inside sqlhelp::guarded with an empty optional as its fallback.
 */
#include "kapacitas.h"

#include "sqlhelp.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/decimal.h"
#include "sql/database.h"

#include <string>

namespace kapacitas {

double kerekit(double value, int decimals) {
    // The engine's rule, so that a frame shown and a frame stored in a field agree. QString reads the
    // point whatever the process locale says.
    return QString::fromStdString(dbf::roundDecimal(value, decimals)).toDouble();
}

// Periods are compared as "yyyy.mm" strings. Up to 2011.12, home-care hours count 110 and writing
// hours count 88 per 40 weekly hours. From then the factor is 132, and 176 after 2021.03. For
// example, with 20 and 10 hours: in 2011.05, a = 55, i = 22 and all = 77; in 2022.01, a = 88, i =
// 44 and all = 30 / 40 × 176 = 132.
Keret keret(const QString& period, double szakapo, double szakiro) {
    double a = 0, i = 0, all = 0;
    if (period <= QLatin1String("2011.12")) {
        a = szakapo / 40 * 110;
        i = szakiro / 40 * 88;
        all = a + i;
    } else {
        const double full = period <= QLatin1String("2021.03") ? 132 : 176;
        a = szakapo / 40 * full;
        i = szakiro / 40 * full;
        all = (szakapo + szakiro) / 40 * full;
    }
    // The two partial frames keep two decimals, and the total is rounded to a whole number before
    // the cast.
    return {kerekit(a, 2), kerekit(i, 2), static_cast<long long>(kerekit(all, 0))};
}

// The search is linear and returns the first row with that TAJ, or null.
Sor* Tabla::keres(const QString& taj) {
    for (Sor& s : sorok) {
        if (s.taj == taj)
            return &s;
    }
    return nullptr;
}

namespace {

double numberOr0(const sql::Query& q, const char* column) {
    const int i = q.columnIndex(QString::fromLatin1(column));
    // A missing column counts as 0 instead of failing.
    return i < 0 ? 0 : q.value(i).toDouble();
}

// The staff list keeps TAJ as a number or as text; either way nine digits with leading zeros.
QString tajText(const QVariant& v) {
    const QString text = v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString::number(v.toLongLong());
    return kozos::balratolt(text, 9, QStringLiteral("0"));
}

} // namespace

std::optional<Tabla> kapacnez(sql::Database& db, const lapadat::Lap& lap) {
    const QString period = lap.m_idosz;
    const QString first = period + QStringLiteral(".01");
    // The first and last day strings bound the staff query: staff who started by the last day and
    // ended on or after the first day, or have no end.
    const QString last = period + u'.' + kozos::ketjegyu(kozos::honapnapja(period));
    Tabla t;
    return sqlhelp::guarded(std::optional<Tabla>(), [&]() -> std::optional<Tabla> {
        // When a sheet is being modified, its own lapb rows (sorsz and resz) are left out so that
        // its old visits are not counted on top of the new ones. Because the query uses "is", a
        // null resz matches too.
        const bool modify = lap.mod == lapadat::Mod::Modosit;
        sql::Query visits(db, modify ? QStringLiteral("select aptaj,sum(vizitdb) as vizit from lapb where idoszak=?1 "
                                                      "and not (sorsz=?2 and resz is ?3) group by aptaj order by aptaj")
                                     : QStringLiteral("select aptaj,sum(vizitdb) as vizit from lapb where idoszak=?1 "
                                                      "group by aptaj order by aptaj"));
        visits.bind(1, period);
        if (modify)
            visits.bind(2, lap.usorsz).bind(3, sqlhelp::text(lap.uresz));
        while (visits.next()) {
            // Visits without a nurse TAJ are not counted for anyone.
            if (visits.isNull(QStringLiteral("aptaj")))
                continue;
            Sor s;
            s.taj = visits.value(0).toString();
            s.vizitdb = visits.value(1).toLongLong();
            t.sorok.push_back(s);
        }
        sql::Query staff(db, QStringLiteral("select * from szolgsz where kezd<=?1 and (veg>=?2 or veg is null) "
                                            "order by kezd"));
        staff.bind(1, last).bind(2, first);
        while (staff.next()) {
            const QString taj = tajText(staff.value(QStringLiteral("taj")));
            // Staff rows come in order of start date, so if a TAJ appears twice, the later start
            // sets the name, hours and frame. The pointer is taken after any push_back, so it is
            // not left dangling.
            Sor* s = t.keres(taj);
            if (!s) {
                Sor fresh;
                fresh.taj = taj;
                t.sorok.push_back(fresh);
                s = &t.sorok.back();
            }
            s->nev = staff.value(QStringLiteral("nev")).toString();
            s->aora = numberOr0(staff, "szakapo");
            s->iora = numberOr0(staff, "szakiro");
            s->keret = keret(period, s->aora, s->iora);
        }
        return t;
    });
}

} // namespace kapacitas
