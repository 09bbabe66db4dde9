/*
 * Handles the partial invoices of one serial number: the filters for the sheets that may be
 * continued or released, the episode totals read from LAP, building the next sheet from the first
 * one, and clearing TELE to release it. The local guarded turns sql::Error and dbf::Error into its
 * message and the fallback result.
 */
#include "sheetregister/reszszamla.h"

#include "common/messages.h"
#include "dbf/error.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "sheetregister/betoltes.h"
#include "sheetregister/lapiras.h"
#include "sql/database.h"

namespace reszszamla {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// These two windows say it without an exclamation mark.
void hiba() {
    ui::error(s("Hiba a lefutásban"));
}

template <class Result, class Work>
Result guarded(Result failed, Work&& work) {
    try {
        return work();
    } catch (const sql::Error&) {
        hiba();
    } catch (const dbf::Error&) {
        hiba();
    }
    return failed;
}

// An empty kept filter leaves only the extra condition. Otherwise the kept filter is parenthesised
// so that its own "or" cannot bind to the extra condition, and its parameters are carried over
// unchanged.
Szuro szukit(const QString& kept, const std::vector<QVariant>& keptParams, const QString& extra) {
    Szuro out{kept.trimmed().isEmpty() ? extra : QStringLiteral("(%1) and %2").arg(kept, extra), keptParams};
    return out;
}

} // namespace

bool kovetkezoEngedett(const QString& id) {
    // The periods compare as text, and the month is read from characters 5 and 6.
    if (id < QLatin1String("2008.01")) {
        ui::error(s("Nem lehet új lapot rögzíteni 2008.01 hó előtt!"));
        return false;
    }
    if (id.mid(5, 2) == QLatin1String("01")) {
        ui::error(s("Januárban nincs következő részszámla!"));
        return false;
    }
    return true;
}

Szuro folytathatok(const QString& kept, const std::vector<QVariant>& keptParams, const QString& id) {
    // The parameter is numbered after the kept ones: with two kept values, the period binds as
    // ":3".
    const QString param = QStringLiteral(":%1").arg(keptParams.size() + 1);
    Szuro out = szukit(kept, keptParams, QStringLiteral("resz='A' and tele <> '*' and idoszak <= ") + param);
    out.params.push_back(id);
    return out;
}

Szuro feloldhatok(const QString& kept, const std::vector<QVariant>& keptParams) {
    return szukit(kept, keptParams, QStringLiteral("resz='A' and tele = '*'"));
}

Epizod epizod(sql::Database& db, const LapKulcs& first) {
    sql::Query q(db, QStringLiteral("select sorsz, resz, szviz, modtipus from lap where sorsz=?1 and idoszak>=?2 and "
                                    "idoszak<=?3 order by sorsz, resz"));
    // The year's end is the period's first five characters plus "12": "2009.04" gives "2009.12".
    q.bind(1, first.sorsz).bind(2, first.idoszak).bind(3, first.idoszak.left(5) + QStringLiteral("12"));
    Epizod e;
    while (q.next()) {
        // A cancelled invoice keeps its letter taken but its visits no longer count.
        if (q.value(3).toString().trimmed() != QLatin1String("S"))
            e.osszes += int(q.value(2).toLongLong());
        // The rows come ordered by RESZ, so the last one read holds the greatest letter, cancelled
        // sheets included.
        e.utolso = q.value(1).toString();
    }
    return e;
}

std::optional<lapadat::Lap> kovetkezo(sql::Database& db, const LapKulcs& first, const QString& id) {
    const Epizod e = epizod(db, first);
    auto lap = betoltes::betolt(db, first, betoltes::Cel::Kovetkezo, id);
    if (!lap)
        return std::nullopt;
    // The new letter is the one after the episode's last: "B" gives "C", and with no rows found,
    // the default 'A' gives 'B'.
    const QChar last = e.utolso.isEmpty() ? QChar(u'A') : e.utolso.front();
    lap->uresz = QChar(char16_t(last.unicode() + 1));
    lap->ujlap.clear();
    // In February the visits carried from the year before count as well.
    const int elozo = id.mid(5, 2) == QLatin1String("02") ? lap->m_elszviz.toInt() + e.osszes : e.osszes;
    lap->m_elszviz = QString::number(elozo);
    lap->vszam = 0;
    lap->vszame = elozo;
    return lap;
}

bool feloldasEngedett(const std::optional<UtolsoZaras>& last, const QString& id) {
    // Without a close record, the year is empty, so every period is refused and the message shows
    // an empty year.
    const QString year = last ? last->idoszak.left(4) : QString();
    if (id.left(4) != year) {
        ui::error(s("Csak %1. évben lehet javítani!").arg(year));
        return false;
    }
    return true;
}

bool felold(sql::Database& db, const LapKulcs& first) {
    // A failed read has already shown the message, and it ends the release.
    const auto total = guarded(std::optional<int>(), [&] { return std::optional<int>(epizod(db, first).osszes); });
    if (!total)
        return false;
    // Only a total of exactly 14 is refused; any other total goes on to the question.
    if (*total == 14) {
        ui::error(s("Erre a lapsorszámra 14 vizitet rögzített, nem javítható"));
        return false;
    }
    if (!ui::confirm(s("Valóban javítja a részszámla első lapját ?"))) {
        ui::information(s("Nem történt javítás! "));
        return false;
    }
    const bool written = guarded(false, [&] {
        dbf::Table& lap = db.table(QStringLiteral("LAP"));
        const int tele = lap.requireField(u"TELE");
        dbf::Transaction tx({&lap});
        // Only the rows with the first sheet's key are cleared; the later letters of the episode
        // keep their TELE.
        for (const uint32_t r : lapiras::sorok(db, "lap", first))
            lap.updateRecord(r, {{tele, QVariant()}});
        tx.commit();
        return true;
    });
    if (written)
        ui::information(s("A javítás megtörtént! "));
    return written;
}

} // namespace reszszamla
