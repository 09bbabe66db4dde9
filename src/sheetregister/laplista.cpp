/*
 * Computes the sheets window's per-mode settings from the current period text: the LAP filter with
 * its bound values, the captions and hints, the visibility flags and the period's remainder.
 * Filters use ":n" placeholders that are matched by position to the value list. Opening dispatch
 * marking goes through kuldesElokeszit, which checks the last close, clears every mark and then
 * resets the bulk toggle of jeloles.
 */
#include "sheetregister/laplista.h"

#include "common/messages.h"
#include "data/period.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "reports/figures.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetregister/fejlec.h"
#include "sheetregister/jeloles.h"
#include "sql/database.h"

#include <QDate>

namespace laplista {

namespace {

// Day one of a "YYYY.MM" period; the month is read from characters 5 and 6.
QDate elsoNap(const QString& id) {
    return QDate(id.left(4).toInt(), id.mid(5, 2).toInt(), 1);
}

} // namespace

Szakasz evAblak(const QString& id) {
    const QString ev = id.left(4);
    // The comparison is on text: "1999.08" gives "1999.06" to "1999.12", while "2005.03" gives
    // "2005.01" to "2005.12".
    return {ev + (id > QLatin1String("1999.12") ? QStringLiteral(".01") : QStringLiteral(".06")),
            ev + QStringLiteral(".12")};
}

QString negyHonappalKorabban(const QString& id) {
    // Example: "2005.02" becomes 2005-02-01, then 2004-10-01, so "2004.10"; QDate carries the
    // change of year.
    return elsoNap(id).addMonths(-4).toString(QStringLiteral("yyyy.MM"));
}

Szuro szuro(Mod mod, const QString& id) {
    // For dispatch, :1 binds the period four months back and :2 the current period, so id
    // "2005.02" covers the periods from "2004.10" to "2005.02".
    if (mod == Mod::Kuldes)
        return {QStringLiteral("(idoszak>=:1 and idoszak<=:2 and (elkuldve is null or elkuldve=:2)) or "
                               "(elkuldve='YY' and modtipus<>null) or (elkuldve=:2 and modtipus<>null)"),
                {negyHonappalKorabban(id), id}};
    // Printing lists the whole calendar year, also in 1999.
    const Szakasz ev = mod == Mod::Rogzites
                           ? evAblak(id)
                           : Szakasz{id.left(4) + QStringLiteral(".01"), id.left(4) + QStringLiteral(".12")};
    return {QStringLiteral("idoszak>=:1 and idoszak<=:2"), {ev.tol, ev.ig}};
}

Szuro honapSzuro(const QString& id, bool zarnez) {
    // With a closed period, the month marking also reaches the sheets sent in it, whatever their
    // own period.
    if (zarnez)
        return {QStringLiteral("(elkuldve=:1 or idoszak=:1)"), {id}};
    return {QStringLiteral("idoszak=:1 and (elkuldve is null or elkuldve=:1)"), {id}};
}

QString felirat(sql::Database& db, Mod mod) {
    // Without a provider row the caption starts as a blank one would.
    QString eleje = partFejlec(db);
    if (eleje.isEmpty())
        eleje = QStringLiteral("  ");
    switch (mod) {
    case Mod::Rogzites:
        return eleje + QStringLiteral(" Elszámolási lapjai");
    case Mod::Kuldes:
        return eleje + QStringLiteral(" Elszámolási lapok küldése");
    case Mod::Nyomtatas:
        // Printing falls through to the return after the switch, and that return also covers any
        // value outside the enum.
        break;
    }
    return eleje + QStringLiteral(" Elszámolási lapok nyomtatása");
}

QString statusz(Mod mod) {
    switch (mod) {
    case Mod::Rogzites:
        return QStringLiteral("Elszámolási lapok rögzítése");
    case Mod::Kuldes:
        return QStringLiteral("Elszámolási lapok küldése RUK-felé");
    case Mod::Nyomtatas:
        break;
    }
    return QStringLiteral("Elszámolási lapok nyomtatása");
}

QString ablakHint(Mod mod) {
    switch (mod) {
    case Mod::Rogzites:
        return QStringLiteral("Adott év elszámolási lapjainak felsorolása");
    case Mod::Kuldes:
        return QStringLiteral("Elszámolási időszak lapjainak jelölése elküldésre");
    case Mod::Nyomtatas:
        break;
    }
    return QStringLiteral("Elszámolási lapok jelölése nyomtatásra");
}

Lathatosag lathatosag(Mod mod, const QString& id) {
    Lathatosag l;
    // The heading shows from "2012.12" on, in every mode.
    l.keret = id >= QLatin1String("2012.12");
    switch (mod) {
    case Mod::Rogzites:
        // Recording shows the supplement only after "2003.12" and the remainder only after
        // "2003.02"; the marking modes always show both.
        l.tp = id > QLatin1String("2003.12");
        l.maradvany = id > QLatin1String("2003.02");
        l.lapMenu = true;
        break;
    case Mod::Kuldes:
        l.tp = l.maradvany = true;
        l.kuld = true;
        l.evLapjai = true;
        break;
    case Mod::Nyomtatas:
        l.tp = l.maradvany = true;
        l.nyomtat = true;
        break;
    }
    return l;
}

QString maradvany(sql::Database& db, const QString& id) {
    const QVariant ft =
        db.table(QStringLiteral("MARADV")).lookup(QStringLiteral("MIDOSZAK"), {id}, QStringLiteral("FT"));
    if (ft.isNull())
        return QStringLiteral("0,0");
    // FT is in forints; dividing by 1000 turns 12500 into 12.5 before it is formatted.
    return figures::eFt(ft.toDouble() / 1000, 5);
}

Nyitas kuldesElokeszit(sql::Database& db, const QString& id) {
    try {
        dbf::Table& zaras = db.table(QStringLiteral("ZARAS"));
        // With no close record, utolso stays empty, which compares below any period, so the mode
        // opens.
        const QString utolso = period::gotoLastClose(zaras) ? zaras.text(u"IDOSZAK") : QString();
        if (utolso > id) {
            ui::warning(QStringLiteral("Az utolsó zárás időszakánál korábbi zárást nem lehet megismételni!"));
            return Nyitas::Tiltva;
        }
        dbf::Table& lap = db.table(QStringLiteral("LAP"));
        dbf::Transaction tx({&lap});
        sql::Query(db, QStringLiteral("update lap set jeloles=null where jeloles='*'")).exec();
        tx.commit();
    } catch (const sql::Error&) {
        sqlhelp::hibaUzenet();
        return Nyitas::Hiba;
    } catch (const dbf::Error&) {
        sqlhelp::hibaUzenet();
        return Nyitas::Hiba;
    }
    // This is reached only on success: on a refusal or an error, the toggle keeps its state.
    jeloles::tomegesAlaphelyzet();
    return Nyitas::Rendben;
}

} // namespace laplista
