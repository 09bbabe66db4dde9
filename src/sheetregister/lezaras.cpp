/*
 * Checks and stores a sheet's closing date. ok runs these steps in order: the empty-date check,
 * datumEll (the form's rule, then the last visit in LAPB), the confirmation, and lezar. lezar uses
 * korrekcio, from the last close and today, to decide whether sent rows must be flagged to be sent
 * again.
 */
#include "sheetregister/lezaras.h"

#include "common/kozos.h"
#include "common/messages.h"
#include "dbf/table.h"
#include "dbf/transaction.h"
#include "sheetlogic/lapadat.h"
#include "sheetlogic/oldal2.h"
#include "sheetlogic/sqlhelp.h"
#include "sheetregister/lapiras.h"
#include "sql/database.h"

namespace lezaras {

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

QString lkezd(sql::Database& db, const LapKulcs& key) {
    sql::Query q(db, QStringLiteral("select szakvet from elrend where idoszak=?1 and sorsz=?2 and resz is ?3"));
    q.bind(1, key.idoszak).bind(2, key.sorsz).bind(3, sqlhelp::text(key.resz));
    // Only the first matching ELREND row is read; when there is no row, the result is an empty
    // text.
    return q.next() ? q.value(0).toString() : QString();
}

bool datumEll(sql::Database& db, const LapKulcs& key, const QString& datum, const QString& lkezd) {
    if (!oldal2::lezarell1(datum, lkezd, key.idoszak))
        return false;
    // Older sheets kept their visits in another layout.
    if (key.idoszak < QLatin1String("2005.02") || lapadat::uresDatum(datum))
        return true;
    // The false passed first is the result on an engine failure, so the date is refused then.
    return sqlhelp::guarded(false, [&] {
        // The visits of this sheet alone: another sheet of the serial number in the period is not its.
        sql::Query q(db, QStringLiteral("select max(apdatum) as datumig from lapb where idoszak=?1 and sorsz=?2 "
                                        "and resz is ?3"));
        q.bind(1, key.idoszak).bind(2, key.sorsz).bind(3, sqlhelp::text(key.resz));
        const QString datumig = q.next() ? q.value(0).toString() : QString();
        // The dates compare as texts; an empty maximum means there are no visits, and the date
        // passes.
        if (!datumig.isEmpty() && datum < datumig) {
            ui::error(s("A lezárás dátuma nem lehet kisebb a teljesítés dátumánál!"));
            return false;
        }
        return true;
    });
}

// Examples: a last close of "2005.04" makes a sheet of "2005.03" a correction. For a close of
// "2005.03" itself, one made on 2005-04-02 gives closeMonth "2005.04" and a correction, while one
// made on 2005-03-25 gives a correction only from today's 20th on. No close record means no
// correction.
bool korrekcio(const std::optional<UtolsoZaras>& last, const QString& idoszak, const QDate& today) {
    if (!last)
        return false;
    if (last->idoszak > idoszak)
        return true;
    if (last->idoszak != idoszak)
        return false;
    // An invalid close date gives an empty month, which never exceeds a period, leaving only the
    // day rule.
    const QString closeMonth = last->zaras.isValid() ? last->zaras.toString(QStringLiteral("yyyy.MM")) : QString();
    return today.day() >= 20 || closeMonth > idoszak;
}

void lezar(sql::Database& db, const LapKulcs& key, const QString& datum, const QDate& today) {
    // This is decided once, before the transaction, and applied to every row of the key.
    const bool correction = korrekcio(utolsoZaras(db), key.idoszak, today);
    dbf::Table& lap = db.table(QStringLiteral("LAP"));
    const int lezdat = lap.requireField(u"LEZDAT");
    const int elkuldve = lap.requireField(u"ELKULDVE");
    const int modtipus = lap.requireField(u"MODTIPUS");
    const QDate date = QDate::fromString(datum, QStringLiteral("yyyy.MM.dd"));
    dbf::Transaction tx({&lap});
    for (const uint32_t r : lapiras::sorok(db, "lap", key)) {
        std::vector<std::pair<int, QVariant>> values{{lezdat, date}};
        const QString tipus = lap.record(r).text(modtipus).trimmed();
        // A sheet never sent is still a late sheet of the next dispatch, closing date and all.
        const bool sent = !kozos::ures(lap.record(r).text(elkuldve));
        // A storno ("S") keeps its dispatch state and its type; only its LEZDAT changes.
        if (correction && sent && tipus != QLatin1String("S")) {
            values.emplace_back(elkuldve, QStringLiteral("YY"));
            // A closing sent instead of a pending correction would lose the correction.
            if (tipus != QLatin1String("K"))
                values.emplace_back(modtipus, QStringLiteral("L"));
        }
        lap.updateRecord(r, values);
    }
    tx.commit();
}

Eredmeny ok(sql::Database& db, const LapKulcs& key, const QString& datum, const QString& lkezd, const QDate& today) {
    // This is checked here because datumEll lets a blank date pass.
    if (lapadat::uresDatum(datum)) {
        ui::error(s("Érvénytelen dátum!"));
        return Eredmeny::Hibas;
    }
    if (!datumEll(db, key, datum, lkezd))
        return Eredmeny::Hibas;
    if (!ui::confirm(s("Rendben van a lezárás ?"))) {
        ui::error(s("Nem történt lezárás!"));
        return Eredmeny::Megse;
    }
    return sqlhelp::guarded(Eredmeny::Megse, [&] {
        lezar(db, key, datum, today);
        return Eredmeny::Lezarva;
    });
}

} // namespace lezaras
